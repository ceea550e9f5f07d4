/*
 * Checks AES-128-CBC encryption, the MD5 digest and the Base64 codec, against the openssl tool
 * where it is installed and against fixed expectations elsewhere. The tool cases write their input
 * to a directory of their own, run a shell command on it and compare the output with the helper's.
 * For the cipher, MD5 turns the key text into the 16-byte key, while the IV is used as raw bytes.
 * The remaining cases pin what callers get on bad input: decryption hands the input back and logs,
 * encryption throws.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "BuildSettings.h"
#include "util/AesUtil.h"
#include "util/Base64.h"
#include "util/MD5Util.h"

#include "util/LogCapture.h"

using Kestro::LogUtil;
using ThirdInnerSdk::AesUtil;

namespace {

// Writes two lowercase digits a byte, high half first, as openssl takes its -iv argument: a
// 16-byte IV becomes 32 digits.
std::string Hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // Where plain char is signed, a byte such as 0xC3 would be negative and index before the
    // table; unsigned, it gives 12 and 3, so "c3".
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Runs a shell command and returns its standard output without the trailing line feed.
std::string Shell(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    // Reads to the end of the output before closing, so the command is not cut off while still
    // writing.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    // pclose waits for the command and returns its status; a failure is recorded, yet the output
    // is still returned for the caller to compare.
    int rc = pclose(p);
    EXPECT_EQ(rc, 0) << cmd;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// The openssl command line tool as the independent reference implementation of the cipher.
class OpensslCli : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("openssl version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "openssl command not found";
        dir_ = std::filesystem::temp_directory_path() /
               ("kb_aes_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // The error_code overload does not throw. TearDown also runs after a skipped SetUp, when
        // dir_ is still empty and there is nothing to remove.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string File(const std::string& name, std::string_view content) {
        auto path = dir_ / name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before openssl opens it.
        std::ofstream(path, std::ios::binary)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
        return path.string();
    }
    // The plain text travels in a file, so quotes and braces in it never meet the shell. -K takes
    // the key as hex, which MD5Hex supplies as 32 digits, and -A keeps the Base64 on one line.
    std::string Encrypt(std::string_view plain, const std::string& keyText, const std::string& iv) {
        return Shell("openssl enc -aes-128-cbc -base64 -A -K " + Kestro::MD5Util::MD5Hex(keyText) + " -iv " +
                     Hex(iv) + " -in '" + File("plain", plain) + "'");
    }
    // Shell strips trailing line breaks, so a plain text that ends in one would not compare equal
    // here.
    std::string Decrypt(const std::string& cipher, const std::string& keyText, const std::string& iv) {
        return Shell("openssl enc -d -aes-128-cbc -base64 -A -K " + Kestro::MD5Util::MD5Hex(keyText) +
                     " -iv " + Hex(iv) + " -in '" + File("cipher", cipher + "\n") + "'");
    }
    std::filesystem::path dir_;
};

} // namespace

TEST_F(OpensslCli, EncryptionMatchesTheOpensslTool) {
    kbtest::LogCapture log;
    const std::string key = "OtherKeyText14";
    const std::string iv = "0123456789abcdef";
    // The lengths sit around the 16-byte block. The last text has 1003 bytes: 62 whole blocks and
    // 11 bytes, padded with 5 to make 63.
    const std::string texts[] = {
        "a",
        "fifteen bytes!!",  // 15 bytes: one block
        "sixteen bytes!!!", // 16 bytes: a whole block of padding follows
        R"({"userId":"4b1c","items":{"1":3,"2":0},"level":12,"name":"Jörg 玩家"})",
        std::string(1000, 'x') + "end",
    };
    for (const auto& t : texts) {
        std::string ours = AesUtil::encryptWithAES(t, key, iv);
        // An exact match is possible because a fixed key and IV give the same cipher text each
        // time; the next two checks cross over, each side decrypting the other's output.
        EXPECT_EQ(ours, Encrypt(t, key, iv)) << t;
        EXPECT_EQ(Decrypt(ours, key, iv), t);
        EXPECT_EQ(AesUtil::decryptWithAES(Encrypt(t, key, iv), key, iv), t);
    }
    // The defaults come from the build settings.
    std::string t = R"({"BlockGameData":[]})";
    EXPECT_EQ(AesUtil::encryptWithAES(t), Encrypt(t, kb::build::kAesKey, kb::build::kAesIv));
    // std::nullopt asks for the default key; an empty string does not, and makes encryption throw.
    EXPECT_EQ(AesUtil::encryptWithAES(t, std::nullopt, "0123456789abcdef"),
              Encrypt(t, kb::build::kAesKey, iv));
    EXPECT_EQ(log.Count(LogUtil::Level::Error), 0u);
}

TEST_F(OpensslCli, DigestAndBase64MatchTheOpensslTool) {
    const std::string text = "key text with ü";
    // With -r the digest comes first and the file name after it, hence the first 32 characters
    // below.
    std::string dgst = Shell("openssl dgst -md5 -r '" + File("k", text) + "'");
    EXPECT_EQ(dgst.substr(0, 32), Kestro::MD5Util::MD5Hex(text));
    // Lengths 0 to 6 cover each remainder modulo 3, so endings with two, one and no padding
    // characters all occur.
    for (std::string s : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
        std::string ref = s.empty() ? "" : Shell("openssl base64 -A -in '" + File("b", s) + "'");
        EXPECT_EQ(Kestro::Base64::Encode(s), ref);
        auto back = Kestro::Base64::Decode(ref);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(std::string(back->begin(), back->end()), s);
    }
}

TEST(AesUtil, CipherLengthsAndDeterminism) {
    // 15 bytes pad to 16, which take 6 groups of 4 characters, 24; 16 bytes pad to 32, which take
    // 11 groups, 44.
    EXPECT_EQ(AesUtil::encryptWithAES(std::string(15, 'a')).size(), 24u);
    EXPECT_EQ(AesUtil::encryptWithAES(std::string(16, 'a')).size(), 44u);
    EXPECT_EQ(AesUtil::encryptWithAES("same text"), AesUtil::encryptWithAES("same text"));
    EXPECT_NE(AesUtil::encryptWithAES("same text"), AesUtil::encryptWithAES("same text", "another key 14"));
    // The key text may have 14 bytes because it is digested first; the IV goes in as it is and
    // must fill a block.
    EXPECT_EQ(AesUtil::KEY().size(), 14u);
    EXPECT_EQ(AesUtil::IV().size(), 16u);
}

TEST(AesUtil, EmptyTextComesBackWithAWarning) {
    kbtest::LogCapture log;
    EXPECT_EQ(AesUtil::encryptWithAES(""), "");
    EXPECT_EQ(AesUtil::decryptWithAES(""), "");
    EXPECT_EQ(log.Count(LogUtil::Level::Warning), 2u);
    EXPECT_EQ(log.Count(LogUtil::Level::Error), 0u);
}

TEST(AesUtil, WhatIsNotCipherTextComesBackUnchangedWithAnError) {
    const std::string good = AesUtil::encryptWithAES("player data");
    // A wrong key can still yield valid padding by chance, about once in 256; with key, IV and
    // text fixed, the outcome repeats on each run, but changing one of them may change it.
    const std::string cases[] = {
        R"({"a":1})",         // plain JSON where cipher text was expected
        "QUJD",               // Base64, but 3 bytes: not a whole block
        "not base64 at all!", // not Base64
        AesUtil::encryptWithAES("player data", "a different key"), // wrong key: padding fails
    };
    for (const auto& c : cases) {
        // A fresh capture for each case keeps the count of one error from adding up over the loop.
        kbtest::LogCapture log;
        EXPECT_EQ(AesUtil::decryptWithAES(c), c);
        ASSERT_EQ(log.Count(LogUtil::Level::Error), 1u) << c;
        EXPECT_NE(log.lines()[0].text.find("decryptWithAES"), std::string::npos);
        EXPECT_FALSE(log.Contains(AesUtil::KEY())) << "the key text must never reach the log";
    }
    kbtest::LogCapture log;
    EXPECT_EQ(AesUtil::decryptWithAES(good, ""), good); // empty key text cannot decrypt
    EXPECT_EQ(AesUtil::decryptWithAES(good), "player data");
    // The one error belongs to the empty key; the good decode adds none.
    EXPECT_EQ(log.Count(LogUtil::Level::Error), 1u);
}

// A remote reply may be up to 16 MiB and a save holds the player's data: a failed decode logs what
// tells two inputs apart, never the input.
TEST(AesUtil, AFailedDecodeLogsALengthAndADigestNeverTheInput) {
    // The second input is 300011 bytes with its marker at the very end, so a log line quoting the
    // head, the middle or the tail would be noticed.
    for (const std::string& input :
         {std::string("secret-token-1234"), std::string(300000, 'Q') + "tail-secret"}) {
        kbtest::LogCapture log;
        EXPECT_EQ(AesUtil::decryptWithAES(input), input);
        ASSERT_EQ(log.lines().size(), 1u);
        const std::string& line = log.lines()[0].text;
        EXPECT_EQ(line.find("secret"), std::string::npos) << line.substr(0, 200);
        EXPECT_EQ(line.find("QQQQ"), std::string::npos);
        EXPECT_NE(line.find(std::to_string(input.size()) + " bytes, md5 " + Kestro::MD5Util::MD5Hex(input)),
                  std::string::npos)
            << line;
        EXPECT_LT(line.size(), 200u);
    }
}

TEST(AesUtil, EncryptionFailuresReachTheCaller) {
    // Unlike decryption, encryption does not hand its input back on failure, so a caller cannot
    // take plain text for cipher text.
    EXPECT_THROW(AesUtil::encryptWithAES("x", ""), ThirdInnerSdk::AesError);
    EXPECT_THROW(AesUtil::encryptWithAES("x", std::nullopt, "short iv"), ThirdInnerSdk::AesError);
    // This call takes the key bytes directly, with no digest to bring them to length; 15 is one
    // short of the 16 needed.
    EXPECT_THROW(AesUtil::AESEncrypt("x", std::vector<uint8_t>(15), AesUtil::IV()), ThirdInnerSdk::AesError);
}

TEST(MD5Util, EmptyOrAbsentInputGivesNothing) {
    // MD5 does define a digest for empty input; this helper reports nothing instead, the same as
    // for absent input.
    EXPECT_FALSE(Kestro::MD5Util::MD5Byte(std::nullopt).has_value());
    EXPECT_FALSE(Kestro::MD5Util::MD5Byte("").has_value());
    auto d = Kestro::MD5Util::MD5Byte("abc");
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->size(), 16u);
    EXPECT_EQ(Kestro::MD5Util::MD5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72"); // RFC 1321 test suite
}

TEST(Base64, Decoding) {
    // In turn: an incomplete group, a foreign character, padding inside a group, too much padding,
    // data after padding, the URL-safe alphabet, and padding alone.
    for (const char* bad : {"Zm9", "Zm9v!", "Zg=v", "Z===", "Zg==Zg==", "Zm9v-_", "===="})
        EXPECT_FALSE(Kestro::Base64::Decode(bad).has_value()) << bad;
    // Spaces and line breaks are dropped before grouping, even in mid-text; empty text decodes to
    // a present but empty value, not to a failure.
    struct Case {
        const char* text;
        const char* plain;
    } cases[] = {{"Zg==", "f"}, {" Zm9v\r\n", "foo"}, {"Zm9v\nYmFy", "foobar"}, {"Zm8=\n", "fo"}, {"", ""}};
    for (const auto& c : cases) {
        auto v = Kestro::Base64::Decode(c.text);
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(std::string(v->begin(), v->end()), c.plain);
    }
    // Cipher text that picked up a trailing line break still decrypts.
    std::string cipher = AesUtil::encryptWithAES("remote value");
    EXPECT_EQ(AesUtil::decryptWithAES(cipher + "\n"), "remote value");
}
