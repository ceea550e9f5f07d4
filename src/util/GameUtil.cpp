/*
 * Holds independent helpers that share no state: a call wrapper that turns exceptions into a log
 * entry and a callback, a buffered stream copy, a version reader built on CoreExtension::ParseInt,
 * and a vector rotation. The shorter overloads only fill in default arguments and pass on to the
 * full ones.
 */
#include "util/GameUtil.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "BuildSettings.h"
#include "util/CoreExtension.h"

#include "util/LogUtil.h"

namespace Kestro {

void GameUtil::TryCatchAction(const std::function<void()>& callback,
                              const std::function<void(const std::string&)>& failCallBack) {
    if (!callback) return;
    // The message is copied out of the handler so that logging and failCallBack run after the try
    // block. An exception thrown by failCallBack therefore reaches the caller.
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
    if (failCallBack) failCallBack(message);
}

int64_t GameUtil::CopyStream(std::istream& input, std::ostream& output, int64_t totalLength) {
    char buffer[kCopyBufferSize];
    int64_t copied = 0;
    while (totalLength < 0 || copied < totalLength) {
        std::streamsize want = kCopyBufferSize;
        // Never asks for more than remains: a total of 4500 is read as 2000, 2000 and 500. A total
        // of 0 skips the loop and only flushes.
        if (totalLength >= 0) want = static_cast<std::streamsize>(std::min<int64_t>(want, totalLength - copied));
        input.read(buffer, want);
        // A read that hits the end of input can still deliver some bytes, so the count decides
        // what to write, not the stream's state.
        std::streamsize got = input.gcount();
        if (got <= 0) break;
        output.write(buffer, got);
        copied += got;
    }
    output.flush();
    return copied;
}

int GameUtil::GetVersionInt() { return GetVersionInt(kb::build::kAppVersion); }

int GameUtil::GetVersionInt(std::string_view version) {
    std::string digits;
    for (char c : version)
        if (c != '.') digits.push_back(c);
    auto value = CoreExtension::ParseInt(digits);
    if (!value) {
        LogUtil::LogErrorFormat("GameUtil.GetVersionInt: version \"{0}\" is not a number", version);
        return 0;
    }
    return *value;
}

Vector3 GameUtil::V3RotateAround(const Vector3& origin, float angle) {
    return V3RotateAround(origin, angle, Vector3::zero(), Vector3::forward());
}

Vector3 GameUtil::V3RotateAround(const Vector3& origin, float angle, const Vector3& point, const Vector3& axis) {
    float len = axis.magnitude();
    // Too short an axis has no usable direction, and dividing by its length would blow up.
    if (len < 1e-6f) return origin;
    // Rodrigues' rotation formula, in double so that quarter turns land on whole numbers.
    const double rad = static_cast<double>(angle) * 3.14159265358979323846 / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    const double kx = axis.x / len, ky = axis.y / len, kz = axis.z / len;
    const double vx = origin.x - point.x, vy = origin.y - point.y, vz = origin.z - point.z;
    // dot is the part of v along the axis, which the rotation keeps; the cross product gives the
    // sideways direction. Turning (1, 0, 0) by 90 degrees about (0, 0, 1) has dot 0 and cross (0,
    // 1, 0), so the result is (0, 1, 0).
    const double dot = kx * vx + ky * vy + kz * vz;
    const double cx = ky * vz - kz * vy, cy = kz * vx - kx * vz, cz = kx * vy - ky * vx;
    const double rx = vx * c + cx * s + kx * dot * (1 - c);
    const double ry = vy * c + cy * s + ky * dot * (1 - c);
    const double rz = vz * c + cz * s + kz * dot * (1 - c);
    return Vector3(static_cast<float>(rx + point.x), static_cast<float>(ry + point.y), static_cast<float>(rz + point.z));
}

} // namespace Kestro
