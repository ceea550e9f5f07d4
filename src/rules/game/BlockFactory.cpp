/*
 * Builds one shape list per mode from the configuration and makes shapes by id, by slot code or by
 * a weighted draw. A draw turns mode and score into a list of weights, picks a position by them
 * and uses that position as the index into the mode's list, so the order of both lists matters.
 * The current mode steers lookups as well as draws, and must be set before either. Editor mode
 * skips the weights and yields shape 101.
 */
#include "rules/game/BlockFactory.h"

#include "defs/App.h"
#include "rules/config/GameConfig.h"
#include "rules/game/RandomUtils.h"
#include "util/LogUtil.h"

namespace kb {

void BlockFactory::Init() {
    // Indexing creates the empty list, so a mode is present in the map even when no row goes into
    // it.
    for (GameType t : {GameType::Normal, GameType::Hell, GameType::Guide, GameType::Editor})
        blockInfos_[t];
    const auto& cfg = GameConfig::getConfig();
    records_.reserve(static_cast<size_t>(cfg.blockinfos_size()));
    for (const auto& row : cfg.blockinfos()) {
        auto rec = std::make_unique<BlockShapeInfo>();
        rec->id = row.id();
        rec->shape = row.shape();
        rec->value = row.value();
        rec->block_rotate = row.block_rotate();
        rec->onlyHell = row.onlyhell();
        // Taken before the move below empties rec. The record itself stays put on the heap, so the
        // pointers in the lists remain valid for as long as records_ owns it.
        BlockShapeInfo* p = rec.get();
        records_.push_back(std::move(rec));
        blockInfos_[GameType::Hell].push_back(p);
        blockInfos_[GameType::Guide].push_back(p);
        if (!p->onlyHell)
            blockInfos_[GameType::Normal].push_back(p);
        if (p->id == 101)
            blockInfos_[GameType::Editor].push_back(p);
    }
    if (cfg.blockinfos_size() == 0)
        Kestro::LogUtil::LogError("BlockFactory: the configuration has no shapes");
}

const std::vector<BlockShapeInfo*>& BlockFactory::List(GameType t) const {
    // Gives the returned reference something lasting to refer to when the mode has no list.
    static const std::vector<BlockShapeInfo*> none;
    auto it = blockInfos_.find(t);
    return it == blockInfos_.end() ? none : it->second;
}

BlockShapeInfo* BlockFactory::GetShapeInfo(int id) const {
    // Searches the current mode only: an onlyHell shape is found in Hell and Guide but gives
    // nullptr in Normal.
    for (BlockShapeInfo* rec : List(gameType_))
        if (rec->id == id)
            return rec;
    return nullptr;
}

std::vector<int32_t> BlockFactory::Weights(GameType mode, int score) {
    std::vector<int32_t> w;
    const auto& rows = GameConfig::getConfig().blockcreaterates();
    w.reserve(static_cast<size_t>(rows.size()));
    for (const auto& row : rows) {
        int32_t rate = 0; // no band at or below the score: the row cannot be drawn
        auto scan = [&](const auto& bands) {
            for (const auto& band : bands) {
                // Relies on bands sorted by ascending score. With bands 0:5, 100:8 and 500:2, a
                // score of 120 takes 5, then 8, and stops at 500, so the rate is 8.
                if (band.score() > score)
                    break;
                rate = band.rate();
            }
        };
        // Only Hell has rates of its own; the other modes, Guide included, use the normal ones.
        if (mode == GameType::Hell)
            scan(row.hellrates());
        else
            scan(row.normalrates());
        w.push_back(rate);
    }
    return w;
}

BlockShapeInfo* BlockFactory::RandomRecord(int score) const {
    if (gameType_ == GameType::Editor)
        return GetShapeInfo(101);
    const auto w = Weights(gameType_, score);
    const int k = RandomUtils::GetRandomWeightedIndex(w);
    const auto& list = List(gameType_);
    // More rate rows than shapes in the list can put the position past its end; that draw gives no
    // shape.
    if (k < 0 || static_cast<size_t>(k) >= list.size())
        return nullptr;
    return list[static_cast<size_t>(k)];
}

int BlockFactory::DrawId(const std::function<float(float)>& uniform) const {
    return DrawId(score_ ? score_() : 0, uniform);
}

int BlockFactory::DrawId(int score, const std::function<float(float)>& uniform) const {
    if (gameType_ == GameType::Editor)
        return 101;
    if (!uniform) {
        const BlockShapeInfo* rec = RandomRecord(score);
        return rec ? rec->id : -1;
    }
    // The same draw as RandomRecord, but fed by the caller's number source, whose overload takes
    // float weights.
    const auto w = Weights(gameType_, score);
    std::vector<float> wf(w.begin(), w.end());
    const int k = RandomUtils::GetRandomWeightedIndex(std::span<const float>(wf), uniform);
    const auto& list = List(gameType_);
    return k >= 0 && static_cast<size_t>(k) < list.size() ? list[static_cast<size_t>(k)]->id : -1;
}

BlockShapePtr BlockFactory::RandomBlock() const {
    if (gameType_ == GameType::Editor)
        return CreateBlock(101);
    // Without a wired score source the draw uses the rates for score 0.
    BlockShapeInfo* rec = RandomRecord(score_ ? score_() : 0);
    return rec ? CreateBlock(*rec) : nullptr;
}

BlockShapePtr BlockFactory::CreateBlock(int id) const {
    BlockShapeInfo* rec = GetShapeInfo(id);
    if (!rec) {
        Kestro::LogUtil::LogErrorFormat("Block not found: id ={0}", id);
        return nullptr;
    }
    return CreateBlock(*rec);
}

BlockShapePtr BlockFactory::CreateBlock(BlockShapeInfo& record) const {
    return creator_ ? creator_(record) : std::make_shared<BlockShape>(record);
}

BlockShapePtr BlockFactory::CreateFromCode(int code) const {
    if (code == kSlotNone)
        return nullptr;
    if (code == kSlotRandom)
        return RandomBlock();
    // The two valid negative codes, -1 and -2, are handled above, so this catches -3 and below
    // before they reach the id lookup.
    if (code < 0) {
        Kestro::LogUtil::LogErrorFormat("BlockFactory: unknown slot code {0}", code);
        return nullptr;
    }
    return CreateBlock(code);
}

// The headless slot and holder get their shapes here, so the shape code needs no factory.
namespace {
BlockShapePtr NewWaitingShape(int code, float delay, bool rotateMode) {
    BlockShapePtr shape = Kestro::app().Get<BlockFactory>().CreateFromCode(code);
    // An empty slot or a failed lookup gives null, which is passed on for the caller to test.
    if (shape) {
        shape->SetCreateDelay(delay);
        shape->SetRotateMode(rotateMode);
    }
    return shape;
}
} // namespace

BlockShapePtr BlockCreater::CreateShape(int code, float delay, bool rotateMode) {
    Clear();
    shape_ = NewWaitingShape(code, delay, rotateMode);
    return shape_;
}

BlockShapePtr BlockTemp::CreateShape(int code, float delay, bool rotateMode) {
    Clear();
    shape_ = NewWaitingShape(code, delay, rotateMode);
    return shape_;
}

} // namespace kb
