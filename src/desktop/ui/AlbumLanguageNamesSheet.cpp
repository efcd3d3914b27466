/*
 * Builds the page that edits the weekday and month names of a TAlbumLanguageProperties object as a
 * Qt grid, and registers a creator for it in the interface factory. SetProperty keeps the property
 * and the names object, Embed builds the widget on first use, and each field writes its trimmed
 * text straight into the object's Names and calls Changed. ShowNames refills the fields from the
 * object; both SetProperty and Build call it, so the fields are filled whichever of the two comes
 * first.
 */
#include "desktop/ui/AlbumLanguageNamesSheet.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QWidget>

#include <string>
#include <vector>

#include "editing/PropertySheetInt.h"
#include "framework/InterfaceFactoryInt.h"
#include "pages/AlbumLanguageProperties.h"

namespace ost {

namespace {

class TAlbumLanguageNamesSheet : public Implements<TInterfacedObject, IPropertySheet> {
  OST_CLASS(TAlbumLanguageNamesSheet, TInterfacedObject)

 public:
  // If the parent has already destroyed the widget, the QPointer is null and this delete does
  // nothing.
  ~TAlbumLanguageNamesSheet() override { delete widget_.data(); }

  void SetProperty(const Ref<IInterface>& property) override {
    const Ref<IProperty> p = property ? property.As<IProperty>() : nullptr;
    // held_ keeps the property alive while names_ points into it; names_ is null for any other
    // kind of property, which disables every field.
    held_ = p;
    names_ = p ? dynamic_cast<TAlbumLanguageProperties*>(p.get()) : nullptr;
    ShowNames();
  }

  void Embed(TWindowHandle parent, const TRect& r) override {
    auto* parentWidget = static_cast<QWidget*>(parent);
    // A null parent takes the page down; the next Embed with a parent builds it again.
    if (!parentWidget) {
      delete widget_.data();
      return;
    }
    if (!widget_) Build(parentWidget);
    if (widget_->parentWidget() != parentWidget) widget_->setParent(parentWidget);
    // An empty rectangle leaves the widget's current geometry as it is.
    if (r.Width() > 0 && r.Height() > 0) widget_->setGeometry(r.Left, r.Top, r.Width(), r.Height());
    widget_->show();
    if (callback_) callback_(static_cast<QWidget*>(widget_.data()));
  }

  void SetEmbeddingCallback(TSheetEmbeddingCallback callback) override { callback_ = std::move(callback); }

 private:
  void Build(QWidget* parent) {
    widget_ = new QWidget(parent);
    widget_->setObjectName(QStringLiteral("AlbumLanguageNamesSheet"));
    auto* outer = new QVBoxLayout(widget_);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(widget_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* inner = new QWidget(scroll);
    auto* grid = new QGridLayout(inner);
    scroll->setWidget(inner);

    const std::vector<std::string>& keys = AlbumLanguageNameKeys();
    // A fresh object gives the built-in names for the row labels and the placeholders; it is freed
    // when Build returns.
    TOwned<TAlbumLanguageProperties> defaults = MakeOwned<TAlbumLanguageProperties>();
    edits_.clear();
    int row = 0;
    // Weekdays (keys 0-6, short forms 7-13), then months (keys 14-25, short forms 26-37).
    const auto addBlock = [&](const char* title, std::size_t first, std::size_t count) {
      auto* heading = new QLabel(QString::fromUtf8(title), inner);
      QFont bold = heading->font();
      bold.setBold(true);
      heading->setFont(bold);
      grid->addWidget(heading, row, 0);
      grid->addWidget(new QLabel(QStringLiteral("Name"), inner), row, 1);
      grid->addWidget(new QLabel(QStringLiteral("Kurzform"), inner), row, 2);
      ++row;
      // The short form's key lies count places after the name's key; for January, i is 14 and its
      // short form is keys[26].
      for (std::size_t i = first; i < first + count; ++i) {
        std::string builtIn;
        defaults->GetName(keys[i], builtIn);
        grid->addWidget(new QLabel(QString::fromStdString(builtIn) + QLatin1Char(':'), inner), row, 0);
        grid->addWidget(AddEdit(inner, keys[i], defaults.get()), row, 1);
        grid->addWidget(AddEdit(inner, keys[i + count], defaults.get()), row, 2);
        ++row;
      }
    };
    addBlock("Wochentage", 0, 7);
    addBlock("Monate", 14, 12);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 1);
    ShowNames();
  }

  QLineEdit* AddEdit(QWidget* parent, const std::string& key, TAlbumLanguageProperties* defaults) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromStdString(key));
    std::string builtIn;
    defaults->GetName(key, builtIn);
    edit->setPlaceholderText(QString::fromStdString(builtIn));
    // textEdited fires only on typing, not on setText, so refilling the fields writes nothing
    // back.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this, key](const QString& text) {
      if (!names_) return;
      const std::string value = text.trimmed().toStdString();
      // An edit that leaves the stored value unchanged, such as added spaces, reports no change.
      if (names_->Names.GetValue(key) == value) return;
      // An empty value takes the line out: the built-in name is in force again.
      names_->Names.SetValue(key, value);
      names_->Changed();
    });
    edits_.push_back({key, edit});
    return edit;
  }

  void ShowNames() {
    for (const auto& [key, edit] : edits_) {
      if (!edit) continue;
      // The blocker keeps the refill from emitting the field's signals.
      const QSignalBlocker blocker(edit);
      edit->setText(names_ ? QString::fromStdString(names_->Names.GetValue(key)) : QString());
      edit->setEnabled(names_ != nullptr);
    }
  }

  QPointer<QWidget> widget_;
  std::vector<std::pair<std::string, QPointer<QLineEdit>>> edits_;
  Ref<IProperty> held_;
  TAlbumLanguageProperties* names_ = nullptr;
  TSheetEmbeddingCallback callback_;
};

class TNamesSheetCreator : public Implements<TInterfacedObject, ICreator> {
  OST_CLASS(TNamesSheetCreator, TInterfacedObject)

 public:
  // Each request gets its own sheet with its own widget.
  Ref<IInterface> CreateInstance() override { return Make<TAlbumLanguageNamesSheet>().As<IInterface>(); }
};

}  // namespace

void RegisterAlbumLanguageNamesSheet() {
  // Without an interface factory nothing is registered.
  if (Ref<IInterfaceFactory> factory = GetInterfaceFactory())
    factory->RegisterOnDemand(kAlbumLanguageNamesPage, Make<TNamesSheetCreator>().As<ICreator>(), HInstance());
}

void UnregisterAlbumLanguageNamesSheet() {
  if (Ref<IInterfaceFactory> factory = GetInterfaceFactory()) factory->Unregister(kAlbumLanguageNamesPage);
}

}  // namespace ost
