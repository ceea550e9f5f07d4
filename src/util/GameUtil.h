#pragma once
// The guarded call and the stream copy.
#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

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
};

} // namespace Kestro
