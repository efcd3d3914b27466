/*
 * Wraps a TWexoBitBtn in a toolkit button: the widget passes clicks and right presses on to the
 * button object, and the button asks for repaints through OnInvalidate. SetGlyph keeps a strip of
 * images side by side and gives the button the image count and the strip's size; painting uses the
 * button's GlyphSize as one image's width and draws the bevel, then the state's image and the
 * caption where CalcLayout places them. The free functions find the button by dynamic_cast, so for
 * any other widget they give nullptr or do nothing.
 */
#include "editing/ui/WexoBitBtnWidget.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace ost {

namespace {

class TWexoBitBtnWidget : public QAbstractButton {
 public:
  explicit TWexoBitBtnWidget(QWidget* parent) : QAbstractButton(parent) {
    // A change to the button's visible fields repaints the widget through this hook.
    button_.OnInvalidate = [this] { update(); };
    // Only a completed click reaches the button's Click.
    QObject::connect(this, &QAbstractButton::clicked, this, [this] { button_.Click(); });
  }

  TWexoBitBtn& Button() { return button_; }

  void SetGlyph(const QPixmap& strip, int numGlyphs) {
    strip_ = strip;
    button_.SetNumGlyphs(numGlyphs);
    // An empty picture gives a zero size, which drops the glyph from layout and painting.
    button_.SetGlyph(strip.isNull() ? TSize{} : TSize{strip.width(), strip.height()});
    // The size hint depends on the glyph, so layouts must ask for it again.
    updateGeometry();
    update();
  }

  QSize sizeHint() const override {
    const QSize text = TextSize();
    const TSize glyph = button_.GlyphSize();
    const bool both = glyph.cx > 0 && !button_.Caption.empty();
    const bool across = button_.Layout == TButtonLayout::blGlyphLeft || button_.Layout == TButtonLayout::blGlyphRight;
    // Spacing counts only when both a glyph and a caption show; a negative spacing counts as zero.
    const int spacing = both ? std::max(button_.Spacing, 0) : 0;
    const int w = across ? glyph.cx + spacing + text.width() : std::max<int>(glyph.cx, text.width());
    const int h = across ? std::max<int>(glyph.cy, text.height()) : glyph.cy + spacing + text.height();
    // Example: a 16×16 glyph with no caption comes to 16×16 plus four edges across and down, plus
    // 8 more pixels across.
    return QSize(w, h) + QSize(4 * kBitBtnEdge + 8, 4 * kBitBtnEdge);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    const bool pressed = isDown();
    const bool latched = button_.GetDown();
    // A latched button is drawn sunken just as one the mouse holds down.
    option.state |= pressed || latched ? QStyle::State_Sunken : QStyle::State_Raised;
    if (button_.Default) option.features |= QStyleOptionButton::DefaultButton;
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    const QSize text = TextSize();
    const TBitBtnFaceLayout layout =
        button_.CalcLayout({width(), height()}, {text.width(), text.height()}, pressed || latched);
    const TSize glyph = button_.GlyphSize();
    if (!strip_.isNull() && glyph.cx > 0 && glyph.cy > 0) {
      // The strip's images: up, disabled, down, latched; a missing one falls back on the first.
      int index = 0;
      const int count = button_.GetNumGlyphs();
      // Disabled wins over pressed, and pressed over latched; with only two images, a latched
      // enabled button shows image 0.
      if (!isEnabled() && count >= 2)
        index = 1;
      else if (pressed && count >= 3)
        index = 2;
      else if (latched && count >= 4)
        index = 3;
      painter.drawPixmap(layout.Glyph.Left, layout.Glyph.Top, strip_, index * glyph.cx, 0, glyph.cx, glyph.cy);
    }
    if (!button_.Caption.empty()) {
      const QRect rect(layout.Text.Left, layout.Text.Top, layout.Text.Width(), layout.Text.Height());
      style()->drawItemText(&painter, rect, Qt::AlignCenter | Qt::TextShowMnemonic, palette(), isEnabled(),
                            QString::fromStdString(button_.Caption), QPalette::ButtonText);
    }
  }

  void mousePressEvent(QMouseEvent* event) override {
    // The right press is reported first, then the base class handles the event as usual.
    if (event->button() == Qt::RightButton) button_.RightButtonDown();
    QAbstractButton::mousePressEvent(event);
  }

 private:
  QSize TextSize() const {
    if (button_.Caption.empty()) return {};
    // The mnemonic flag measures the caption as it is drawn, with its access-key ampersands
    // hidden.
    return fontMetrics().size(Qt::TextShowMnemonic, QString::fromStdString(button_.Caption));
  }

  TWexoBitBtn button_;
  QPixmap strip_;
};

}  // namespace

QWidget* CreateWexoBitBtnWidget(QWidget* parent, const char* objectName) {
  auto* widget = new TWexoBitBtnWidget(parent);
  widget->setObjectName(QString::fromLatin1(objectName));
  return widget;
}

TWexoBitBtn* WexoBitBtnOf(QWidget* widget) {
  auto* button = dynamic_cast<TWexoBitBtnWidget*>(widget);
  return button ? &button->Button() : nullptr;
}

void SetWexoBitBtnGlyph(QWidget* widget, const QPixmap& strip, int numGlyphs) {
  if (auto* button = dynamic_cast<TWexoBitBtnWidget*>(widget)) button->SetGlyph(strip, numGlyphs);
}

}  // namespace ost
