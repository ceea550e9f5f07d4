/*
 * Draws a repeating light sweep over an image with a separate clipped layer placed beside it in
 * the same parent. AddShinyEffect creates the layer once, and GetShinyEffect finds it again by
 * searching the parent's children. From then on the layer runs itself: its Update copies the
 * image's placement, moves the band and asks for the next frame it needs.
 */
#include "shell/EffectTools.h"

#include <cmath>

#include "platform/ui/UIPackage.h"
#include "platform/ui/Widgets.h"
#include "util/LogUtil.h"

namespace kb {
namespace {

// A clipping layer right above the image, holding the light band.
class ShinySweep : public ui::GComponent {
public:
    explicit ShinySweep(ui::GImage* target) : target_(target), targetPtr_(target) {
        SetName("shiny");
        SetTouchable(false);
        SetClipping(true);
        SetDecorative(true); // not updated under a covering window, so it asks for no frames there
        band_ = new ui::GImage();
        band_->SetTouchable(false);
        band_->SetDecorative(true); // a slow sweep: drawn at the reduced rate of decorative motion
        if (ui::PackageItem* item = ui::UIPackage::GetItemByURL(EffectTools::kShineUrl)) {
            band_->SetItem(item);
            band_->SetSize(static_cast<float>(item->width()), static_cast<float>(item->height()));
        } else {
            // The layer is still attached with an empty band, so a repeated AddShinyEffect finds
            // it and does not warn again.
            Kestro::LogUtil::LogWarningFormat("@EffectTools {0} not found; the shine draws nothing",
                                              EffectTools::kShineUrl);
        }
        AddChild(band_);
        Follow();
    }
    const ui::GImage* target() const { return targetPtr_; }

    void Update(float dt) override {
        // The layer is a sibling of the image, not its child, so it has to notice for itself that
        // the image is gone.
        if (!target_) {
            Dispose();
            return;
        }
        Follow();
        // fmod keeps the remainder: 2.4 s plus a 0.2 s frame gives 0.1 s into the next period.
        elapsed_ = std::fmod(elapsed_ + dt, EffectTools::kShinePeriod);
        float p = std::min(1.0f, elapsed_ / EffectTools::kShineSweep);
        float bw = band_->width();
        // The band travels from just outside the left edge to just outside the right. For a width
        // of 200 and a band of 50, x runs from -50 through 75 at half way to 200.
        band_->SetPosition(-bw + p * (width() + bw), 0);
        band_->SetHeight(height());
        band_->SetVisible(elapsed_ < EffectTools::kShineSweep);
        // The next frame: the sweep's next step, or the start of the next sweep.
        const double next =
            elapsed_ < EffectTools::kShineSweep ? RestPace() : EffectTools::kShinePeriod - elapsed_;
        if (next >= 0)
            ui::UITime::WakeIn(next);
        GComponent::Update(dt);
    }

private:
    void Follow() {
        ui::GObject* t = target_.get();
        if (!t)
            return;
        SetPosition(t->x(), t->y());
        SetSize(t->width(), t->height());
        // The pivot and its anchor flag affect what x and y refer to, so they must be copied along
        // with the position.
        SetPivot(t->pivot().x, t->pivot().y, t->pivotAsAnchor());
        SetScale(t->scaleX(), t->scaleY());
        SetRotation(t->rotation());
        SetAlpha(t->alpha());
        SetVisible(t->internalVisible());
    }
    ui::ObjRef target_;
    // Kept for comparing identity only; live access goes through target_.
    const ui::GImage* targetPtr_;
    ui::GImage* band_ = nullptr;
    float elapsed_ = 0;
};

} // namespace

ui::GComponent* EffectTools::GetShinyEffect(const ui::GImage* image) {
    if (!image || !image->parent())
        return nullptr;
    for (ui::GObject* c : image->parent()->children())
        if (auto* s = dynamic_cast<ShinySweep*>(c); s && s->target() == image)
            return s;
    return nullptr;
}

void EffectTools::AddShinyEffect(ui::GImage* image) {
    if (!image || !image->parent() || GetShinyEffect(image))
        return;
    ui::GComponent* parent = image->parent();
    // One place above the image: at index 3 the layer goes in at 4, below whatever already covered
    // the image.
    parent->AddChildAt(new ShinySweep(image), parent->GetChildIndex(image) + 1);
}

} // namespace kb
