/*
 * Turns a URI into a local path and reads that file into memory in one call. Failures are reported
 * in the result, as isError with a text and no data; hasData is set only at the end, after a full
 * read. The two platform branches differ in the file API they use, and both leave an ok flag and
 * the bytes for the shared tail.
 */
#include "platform/engine/PackageFile.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kb::engine {

namespace {
// "file:///abs/path" or "file://localhost/abs/path" or a plain path; only local files are served.
bool ToPath(const std::string& uri, std::string& path, std::string& error) {
    const std::string scheme = "file://";
    if (uri.rfind(scheme, 0) == 0) {
        std::string rest = uri.substr(scheme.size());
        if (rest.rfind("localhost/", 0) == 0)
            rest = rest.substr(9);
        if (rest.empty() || rest[0] != '/') {
            error = "Cannot resolve destination host";
            return false;
        }
        path = rest;
        return true;
    }
    if (uri.find("://") != std::string::npos) {
        error = "Unsupported protocol";
        return false;
    }
    path = uri;
    return true;
}
} // namespace

PackageFileRead PackageFile::Read(const std::string& uri) {
    PackageFileRead r;
    std::string path;
    if (!ToPath(uri, path, r.error)) {
        r.isError = true;
        return r;
    }
#ifdef __ANDROID__
    // SDL's file reader reaches the files packed inside the APK.
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) {
        r.isError = true;
        r.error = std::string("Cannot open ") + path + ": " + SDL_GetError();
        return r;
    }
    Sint64 size = SDL_RWsize(rw);
    bool ok = size >= 0;
    // An empty file skips the read and still succeeds, with hasData set and no bytes.
    if (ok && size > 0) {
        r.data.resize(static_cast<size_t>(size));
        ok = SDL_RWread(rw, r.data.data(), 1, static_cast<size_t>(size)) == static_cast<size_t>(size);
    }
    SDL_RWclose(rw);
#else
    // Plain C files here: SDL's error text lives in thread storage that worker threads would leak.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        r.isError = true;
        r.error = std::string("Cannot open ") + path + ": " + std::strerror(errno);
        return r;
    }
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok && size > 0) {
        r.data.resize(static_cast<size_t>(size));
        // Items of one byte make the result a byte count, so a short read is an error.
        ok = std::fread(r.data.data(), 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
    }
    std::fclose(f);
#endif
    // A short read may have filled part of the buffer, so it is emptied: the caller gets the whole
    // file or nothing.
    if (!ok) {
        r.isError = true;
        r.error = "Read error on " + path;
        r.data.clear();
        return r;
    }
    r.hasData = true;
    return r;
}

} // namespace kb::engine
