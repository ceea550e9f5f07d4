#pragma once
// The guarded call, the stream copy and small app helpers.
#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "util/Vector3.h"

namespace Kestro {

class GameUtil {
public:
    // Runs callback; a failure is logged at error level and its message handed to failCallBack.
    static void TryCatchAction(const std::function<void()>& callback,
                               const std::function<void(const std::string&)>& failCallBack = {});
    // Copies input to output through one 2000-byte buffer, then flushes output. A negative
    // totalLength copies until input ends; a positive one copies at most that many bytes.
    // Returns the number of bytes copied.
    static int64_t CopyStream(std::istream& input, std::ostream& output, int64_t totalLength);
    static constexpr int kCopyBufferSize = 2000;

    // The app's version text with every "." removed, read as a decimal integer ("1.2.3" -> 123).
    // A version that does not read as a number is logged and gives 0.
    static int GetVersionInt();
    static int GetVersionInt(std::string_view version);

    // origin rotated by angle degrees about the forward (z) axis through the zero point.
    static Vector3 V3RotateAround(const Vector3& origin, float angle);
    // origin rotated by angle degrees about axis through point (counter-clockwise looking down the axis
    // towards its start). A zero axis leaves origin where it is.
    static Vector3 V3RotateAround(const Vector3& origin, float angle, const Vector3& point, const Vector3& axis);
};

} // namespace Kestro
