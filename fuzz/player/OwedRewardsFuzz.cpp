// The owed-reward record's decode: any text gives a record (possibly with issues) or a refusal, never a
// crash. What was read has unique ids below its next id and only known kinds and sound amounts, so no
// reward can be paid twice or out of range; it writes back to text that reads again, without issues, to
// the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "rules/player/PlayerRecords.h"
#include "util/LogUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool setup = (Kestro::LogUtil::SetQuiet(true), true);
    (void)setup;
    const std::string text(reinterpret_cast<const char*>(data), size);
    kb::json::ReadIssues issues;
    auto record = kb::OwedRewards::FromText(text, issues);
    if (!record)
        return 0;
    std::set<int64_t> ids;
    for (const kb::OwedReward& o : record->owed) {
        if (o.id <= 0 || o.id >= record->nextId || !ids.insert(o.id).second)
            std::abort();
        for (const kb::RewardInfo& r : o.rewards)
            if (r.type < 1 || r.type > 4 || r.val < 0 || r.val > kb::OwedRewards::kMaxAmount)
                std::abort();
    }
    if (record->nextId < 1 || record->nextId > kb::OwedRewards::kMaxId + 1)
        std::abort();
    const std::string once = record->ToText();
    kb::json::ReadIssues again;
    auto reread = kb::OwedRewards::FromText(once, again);
    if (!reread || !again.empty() || reread->ToText() != once)
        std::abort();
    return 0;
}
