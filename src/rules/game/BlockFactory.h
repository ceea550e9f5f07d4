#pragma once
// The shape catalogue (one list per mode, built once from the configuration's blockInfos) and the
// random draw by score. Needs the configuration loaded before its first use.
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "defs/App.h"
#include "defs/GameTypes.h"
#include "rules/game/BlockShape.h"
#include "rules/game/BlockShapeInfo.h"
#include "rules/game/Verdicts.h"

namespace kb {

class BlockFactory {
    friend class Kestro::App; // made on first use by the app context

public:
    using ShapeCreator = std::function<BlockShapePtr(BlockShapeInfo&)>;
    using ScoreSource = std::function<int()>;

    // Mode → ordered records; every mode present. A record object is shared by all lists holding it.
    const std::map<GameType, std::vector<BlockShapeInfo*>>& BlockInfos() const { return blockInfos_; }
    const std::vector<BlockShapeInfo*>& List(GameType t) const;

    GameType GetGameType() const { return gameType_; }
    void SetGameType(GameType t) { gameType_ = t; }

    // First record with that id in the current mode's list, or nullptr.
    BlockShapeInfo* GetShapeInfo(int id) const;
    // GetShapeInfo as the verdicts take it (the catalogue of the mode current at each call).
    ShapeLookup Lookup() const {
        return [this](int id) -> const BlockShapeInfo* { return GetShapeInfo(id); };
    }
    static std::vector<ShapePos> GetShapePos(std::string_view shapeText) {
        return BlockShapeInfo::ParseShape(shapeText);
    }

    // The draw: the record at the weighted position for score `score` in the current mode, or nullptr
    // when the position falls outside the list.
    BlockShapeInfo* RandomRecord(int score) const;
    // The weight list for one score and mode (one entry per blockCreateRates row).
    static std::vector<int32_t> Weights(GameType mode, int score);

    // The id of a random draw with the current game's score (what RandomBlock makes), -1 for none.
    // `uniform(total)` gives a float in [0, total]; by default the shared random source.
    int DrawId(const std::function<float(float)>& uniform = {}) const;
    // The same at a given score (a replay keeps its own).
    int DrawId(int score, const std::function<float(float)>& uniform) const;
    // A new shape: drawn with the current game's score, by id, or from a record.
    BlockShapePtr RandomBlock() const;
    BlockShapePtr CreateBlock(int id) const;
    BlockShapePtr CreateBlock(BlockShapeInfo& record) const;
    // Slot codes: -1 none, -2 random, else a shape id.
    BlockShapePtr CreateFromCode(int code) const;

    // Wiring: the game screen makes shape views; the game session supplies the current score.
    void SetShapeCreator(ShapeCreator creator) { creator_ = std::move(creator); }
    void SetScoreSource(ScoreSource source) { score_ = std::move(source); }

private:
    BlockFactory() { Init(); }
    void Init();

    std::vector<std::unique_ptr<BlockShapeInfo>> records_;
    std::map<GameType, std::vector<BlockShapeInfo*>> blockInfos_;
    GameType gameType_ = GameType::Normal;
    ShapeCreator creator_;
    ScoreSource score_;
};

} // namespace kb
