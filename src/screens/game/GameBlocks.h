#pragma once
// The views of the shapes a player holds: a cell (UIComBlock), a shape (UIBlockShape), a slot
// (UIBlockCreater), the holder (UIBlockTemp), the rotate icon and the rotate button. They turn pointer
// gestures into the board's five shape events and animate the shape; every decision about the board
// stays with GamePanel.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/GComponent.h"
#include "platform/ui/Widgets.h"
#include "rules/game/BlockShape.h"
#include "rules/game/ComBlock.h"
#include "rules/game/GamePanel.h"

namespace kb {

constexpr float SELECT_ANIM_TIME = 0.1f;
constexpr float CREATE_ANIM_TIME = 0.4f;
// The longest touch that counts as a rotation tap in rotate mode.
constexpr float ClickCheckTime = 0.15f;
// The margin kept free around a waiting shape inside its slot or the holder.
constexpr float PLACE_PADDING = 32.0f;
// A dragged shape floats this far above the finger so the player sees where it lands.
constexpr float DRAG_LIFT = 300.0f;

// One "ComBlock" cell, of the board or of a shape. A shape's cells take the shape's colour (1..8); a
// board cell shows the colour kept in its record.
class UIComBlock : public IComBlockView {
public:
    UIComBlock(ui::GComponent* view, bool onBoard);
    ui::GComponent* view() const { return view_.get() ? view_.get()->As<ui::GComponent>() : nullptr; }

    int colorIndex() const { return color_; }
    void SetColor(int color);
    BlockType shownType() const { return type_; }
    // The picture a state shows: normal in the cell's colour, the hint, disable and shadow looks, and
    // on the board the empty well.
    static std::string PictureFor(BlockType t, int color, bool onBoard);

    void ShowType(BlockType t) override;
    // The record's colour; 0 (not known) keeps the colour the cell has.
    void ShowColor(int color) override;
    void ShowHighlight(bool on) override;
    void ShowLifePage(int page) override;
    void ShowBan(bool visible) override;
    void ShowIcon(const std::string& picture, bool visible) override;
    void HideIcon() override;
    void PlayRemoveEff(float delay, int colorIndex) override;
    // The clear effect's tint: "#ffc000" for index 0, "#ff9000" for 1, none (white) from 2 on.
    static ui::Color RemoveTint(int colorIndex);

    // The landing bump of a filled board cell.
    void Bounce();
    // The colour of the shape being dragged (board cells): previews and line hints show it.
    void SetDragColorSource(const int* color) { dragColor_ = color; }
    // The cell's own picture (the drag mode shrinks it a little).
    ui::GObject* picture() const;

private:
    void Refresh();
    ui::ObjRef view_;
    bool onBoard_;
    int color_ = 1;
    int ownColor_ = 0; // a filled cell's colour while a hint shows another
    const int* dragColor_ = nullptr;
    BlockType type_ = BlockType::empty;
    int life_ = 0;
};

class UIBlockShape : public BlockShape, public std::enable_shared_from_this<UIBlockShape> {
public:
    using TouchCallback = std::function<bool(BlockAction, const BlockShapePtr&)>;

    explicit UIBlockShape(BlockShapeInfo& record);
    ~UIBlockShape() override;

    // Algorithm A: the view of a record (a "BlockShape" with the cells in a "shapeRoot").
    static std::shared_ptr<UIBlockShape> CreateBlock(BlockShapeInfo& record);
    // The side of every shape view: five "ComBlock" cells, measured once.
    static float BlockMaxSize();

    ui::GComponent* view() const;
    ui::GComponent* shapeRoot() const;
    const std::vector<std::unique_ptr<UIComBlock>>& blocks() const { return blocks_; }
    float blockScaleDt() const { return blockScaleDt_; }
    bool isDraging() const { return isDraging_; }
    bool isRotateClick() const { return isRotateClick_; }
    ui::GComponent* rotateIcon() const;
    bool IsRotateModeShown() const; // the icon exists and is visible

    void SetInfo(BlockShapeInfo& record);
    void OnCreate(TouchCallback callback);
    void PutOnParent(ui::GComponent* root, bool isCreate, bool IsRotateMode, float createAnimDelayTime);
    void SetRoteteMode(bool enable);
    void HandleRotate();
    void ResetPosition();
    void SetDragMode(bool isEnable);
    void SetOnTable();
    void SetBlockType(BlockType type) { SetAllCells(type); }
    void SetEnable(bool b) { SetAllCells(b ? BlockType::normal : BlockType::disable); }
    // preParent while dragged, else the current parent.
    ui::GComponent* GetBloneParent() const;

    // The side of a board cell on screen. A dragged shape is drawn at it, so the cells the player
    // sees over the board are the cells that land; set by the board screen at the pick-up and on
    // every move (a banner shown meanwhile moves and resizes the board).
    void SetBoardCellSize(float screenCell);
    // The scale of the view that gives its cells the board's cell size on screen (1 while unknown).
    float DragScale() const;
    // Where a waiting shape rests: the centre of its slot or holder, in that place's coordinates.
    ui::Vec2 RestPosition() const;

    // BlockShape
    Vec2 CellScreenCenter(int i) const override;
    Vec2 ReferenceScreenCenter() const override;
    void SetRotateMode(bool on) override;
    void Dispose() override;

    // Touch handling (public so benchmarks and tools can drive it without a pointer).
    void OnTouchBegin(ui::EventContext& ctx);
    void StartBlockDrag();
    void OnDragStart(ui::EventContext& ctx);
    void OnDragMove(ui::EventContext& ctx);
    void OnDragEnd(ui::EventContext& ctx);

protected:
    void OnCellType(int i, BlockType t) override;

private:
    bool Send(BlockAction action);
    ui::ObjRef view_;
    ui::ObjRef shapeRoot_;
    ui::ObjRef preParent_;
    ui::ObjRef rotateIcon_;
    std::vector<std::unique_ptr<UIComBlock>> blocks_;
    TouchCallback callBackBlockTouchAction_;
    float blockScaleDt_ = 1;
    float boardCell_ = 0;
    bool isDraging_ = false;
    bool isRotateClick_ = false;
    double touchBeginTime_ = -1;
    ui::Vec2 touchBeginPos_;
    bool moved_ = false;
    int touchId_ = 0;
    std::vector<int> handles_;
    static inline float blockMaxSize_ = -1;
};

// Moves `obj` under `parent` keeping its place on screen.
void ReparentKeepPlace(ui::GObject* obj, ui::GComponent* parent);

// The board's entry for shape events; slots and holder hand it to the shapes they make.
using ShapeTouchEntry = std::function<bool(BlockAction, const BlockShapePtr&)>;

class UIBlockCreater : public BlockCreater {
public:
    UIBlockCreater(ui::GComponent* view, ShapeTouchEntry entry);
    ui::GComponent* view() const;
    // Holds no shape, or its shape is not its child (dragged, parked or placed).
    bool IsEmpty() const;
    std::shared_ptr<UIBlockShape> GetBlockShape() const;
    BlockShapePtr CreateShape(int code, float delay, bool rotateMode) override;
    void SetRotateModeLook(bool on);

private:
    ui::ObjRef view_;
    ShapeTouchEntry entry_;
};

class UIBlockTemp : public BlockTemp {
public:
    UIBlockTemp(ui::GComponent* view, ShapeTouchEntry entry);
    ui::GComponent* view() const;
    bool IsEmpty() const;
    std::shared_ptr<UIBlockShape> GetBlockShape() const;
    bool IsBlockDragOver() const;
    BlockShapePtr CreateShape(int code, float delay, bool rotateMode) override;
    void PutBlock(BlockShapePtr shape, bool rotateMode) override;
    void SetHighlight(bool over) override;

private:
    ui::ObjRef view_;
    ShapeTouchEntry entry_;
};

// The rotate button: a toggle whose title is the item count; with an empty stock the click goes to
// btnBuy, which opens the shop.
class UIBtnRotate {
public:
    explicit UIBtnRotate(ui::GComponent* view);
    ui::GComponent* view() const;
    ui::GButton* btnUse() const;
    ui::GButton* btnBuy() const;
    void SetCount(int count);
    int count() const { return count_; }
    bool selected() const;
    void SetSelected(bool on);
    void PlayIconFade();
    // The last chance's call to use the item: the face swells and shrinks until stopped.
    void SetPulse(bool on);
    bool pulsing() const { return pulsing_; }

private:
    ui::ObjRef view_;
    int count_ = 0;
    bool pulsing_ = false;
};

// Swells and shrinks an item button's face (its "btnUse") about its centre, or puts it back.
void PulseItemFace(ui::GComponent* itemButton, bool on);

} // namespace kb
