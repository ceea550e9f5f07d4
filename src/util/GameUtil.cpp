/*
 * Runs callbacks behind an exception barrier and copies streams in blocks. The two functions share
 * no state. TryCatchAction turns what a callback throws into a log line and a message, and an
 * empty callback does nothing.
 */
#include "util/GameUtil.h"

#include <algorithm>
#include <exception>
#include <string>

#include "util/LogUtil.h"

namespace Kestro {

void GameUtil::TryCatchAction(const std::function<void()>& callback,
                              const std::function<void(const std::string&)>& failCallBack) {
    if (!callback) return;
    std::string message;
    try {
        callback();
        return;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "unknown failure";
    }
    LogUtil::LogErrorFormat("TryCatchAction Exception (callback)  , error : {0} , stackTrace: {1} .", message, "");
    // Called outside the try block, so an exception thrown by failCallBack reaches the caller.
    if (failCallBack) failCallBack(message);
}

int64_t GameUtil::CopyStream(std::istream& input, std::ostream& output, int64_t totalLength) {
    char buffer[kCopyBufferSize];
    int64_t copied = 0;
    while (totalLength < 0 || copied < totalLength) {
        std::streamsize want = kCopyBufferSize;
        // Shortens the last block: a totalLength of 4500 reads 2000, 2000 and then 500 bytes.
        if (totalLength >= 0) want = static_cast<std::streamsize>(std::min<int64_t>(want, totalLength - copied));
        input.read(buffer, want);
        std::streamsize got = input.gcount();
        if (got <= 0) break;
        output.write(buffer, got);
        copied += got;
    }
    output.flush();
    return copied;
}

} // namespace Kestro
