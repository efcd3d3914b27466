#include "editing/ui/VisualDesignToolBar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "editing/ImageListImp.h"
#include "editing/SubImageList.h"
#include "editing/VisualDesignHelperDummyForm.h"
#include "editing/VisualDesignSceneObjects.h"
#include "editing/ui/SubImageListIcons.h"
#include "editing/ui/VisualDesignPopupMenu.h"
#include "editing/ui/WexoBitBtnWidget.h"
#include "framework/InterfaceFactoryInt.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/Bitmap32Tools.h"

namespace ost {

namespace {

// A menu entry shown as a button.
struct TToolEntry {
  std::string Name;
  std::string Caption;
  std::string Hint;
  std::int32_t ImageIndex;
  TDesignMenuCommand Command;
};

void CollectEntries(const std::vector<TDesignMenuItem>& items, std::vector<TToolEntry>& entries) {
  for (const TDesignMenuItem& item : items) {
    if (!item.Visible || item.Separator) continue;
    if (!item.Items.empty()) {
      CollectEntries(item.Items, entries);
    } else if (item.ImageIndex >= 0 && item.Command != TDesignMenuCommand::None) {
      entries.push_back({item.Name, item.Caption, item.Hint, item.ImageIndex, item.Command});
    }
  }
}

// Whether the entry of Command can run: it and every submenu above it enabled.
bool EntryEnabled(const std::vector<TDesignMenuItem>& items, TDesignMenuCommand command, bool& found) {
  for (const TDesignMenuItem& item : items) {
    if (item.Separator) continue;
    if (!item.Items.empty()) {
      const bool inner = EntryEnabled(item.Items, command, found);
      if (found) return inner && item.Enabled;
    } else if (item.Command == command) {
      found = true;
      return item.Enabled;
    }
  }
  return false;
}

std::string WithoutAccessKey(std::string caption) {
  std::string out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size() && caption[i + 1] != '&') continue;
    out += caption[i];
  }
  while (out.size() >= 3 && out.compare(out.size() - 3, 3, "...") == 0) out.resize(out.size() - 3);
  return out;
}

// The named image: the image service's when it has it, else the program's resource of that name
// (left out of the service, which the menu fills as it needs).
Ref<IBitmap32> OwnImage(const std::string& name) {
  if (!InterfaceFactoryAssigned()) return nullptr;
  if (const Ref<IBaseImageList> service = GetInterfaceFactory()->TryGet<IBaseImageList>()) {
    Ref<IInterface> image;
    service->GetImageByName(name, image);
    if (image) return image.As<IBitmap32>();
  }
  try {
    return LoadBitmap32FromResource(HInstance(), name, "PNG", dmBlend);
  } catch (const std::exception&) {
    return nullptr;
  }
}

class TVisualDesignToolBar : public QWidget {
 public:
  TVisualDesignToolBar(QWidget* parent, TVisualDesignToolBarHost host) : QWidget(parent), host_(std::move(host)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(1);
    // The menu's images, as copies of its own: the list renders them, and the service's pictures
    // stay as the menu loads and draws them.
    images_ = Make<TSubImageList>();
    const Ref<TImageListImp> own = Make<TImageListImp>();
    std::vector<std::string> names;
    for (const char* name : kVisualDesignMenuImageNames) {
      if (const Ref<IBitmap32> image = OwnImage(name)) {
        Ref<IBitmap32> copy = NewBitmap32();
        copy->Assign(image);
        own->Add(copy.As<IInterface>(), name);
      }
      names.emplace_back(name);
    }
    images_->SetImageProvider(own.As<IImageList>());
    images_->SetNames(names);

    std::vector<TToolEntry> entries;
    CollectEntries(GetVisualDesignDummyForm().GetItems(), entries);
    for (const TToolEntry& entry : entries) {
      QWidget* button = CreateWexoBitBtnWidget(this, entry.Name.c_str());
      button->setFocusPolicy(Qt::NoFocus);
      // The entry's hint, else its caption.
      button->setToolTip(QString::fromStdString(entry.Hint.empty() ? WithoutAccessKey(entry.Caption) : entry.Hint));
      SetWexoBitBtnGlyph(button, GlyphStrip(entry.ImageIndex), 2);
      const TDesignMenuCommand command = entry.Command;
      WexoBitBtnOf(button)->OnClick = [this, command] { Run(command); };
      row->addWidget(button);
      buttons_.push_back({button, command});
    }
    row->addStretch(1);
    Update();
  }

  void Update() {
    TVisualDesignHelperDummyForm& form = GetVisualDesignDummyForm();
    IVisualDesignHelper* designer = host_.Designer ? host_.Designer() : nullptr;
    if (designer) designer->UpdatePopupMenu();
    for (const TButton& b : buttons_) {
      bool found = false;
      const bool enabled = designer && form.GetOverlay() && EntryEnabled(form.GetItems(), b.Command, found) && found;
      b.Widget->setEnabled(enabled);
      const TDesignMenuItem* item = form.FindCommand(b.Command);
      if (TWexoBitBtn* button = WexoBitBtnOf(b.Widget))
        button->SetDown(enabled && item && item->Checkable && item->Checked);
    }
  }

 private:
  struct TButton {
    QWidget* Widget;
    TDesignMenuCommand Command;
  };

  // The up and the disabled image side by side, as the button's strip.
  QPixmap GlyphStrip(std::int32_t index) const {
    const QImage up = SubImageOf(*images_, index), disabled = DisabledSubImageOf(*images_, index);
    if (up.isNull()) return {};
    QImage strip(up.width() * 2, up.height(), QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.drawImage(0, 0, up);
    painter.drawImage(up.width(), 0, disabled);
    painter.end();
    return QPixmap::fromImage(strip);
  }

  void Run(TDesignMenuCommand command) {
    // The command goes to the overlay the menu form serves for the designer shown, with the states
    // it has now: a button that stands for a command that cannot run does nothing.
    Update();
    TVisualDesignHelperDummyForm& form = GetVisualDesignDummyForm();
    bool found = false;
    if (form.GetOverlay() && EntryEnabled(form.GetItems(), command, found) && found) {
      if (host_.BeforeCommand) host_.BeforeCommand(form.GetOverlay());
      ConnectVisualDesignDialogs(form, window());
      ExecuteVisualDesignCommand(form, command, window());
    }
    if (host_.AfterCommand) host_.AfterCommand();
    Update();
  }

  TVisualDesignToolBarHost host_;
  Ref<TSubImageList> images_;
  std::vector<TButton> buttons_;
};

}  // namespace

QWidget* CreateVisualDesignToolBar(QWidget* parent, const char* objectName, TVisualDesignToolBarHost host) {
  auto* bar = new TVisualDesignToolBar(parent, std::move(host));
  bar->setObjectName(QString::fromLatin1(objectName));
  return bar;
}

void UpdateVisualDesignToolBar(QWidget* toolBar) {
  if (auto* bar = dynamic_cast<TVisualDesignToolBar*>(toolBar)) bar->Update();
}

}  // namespace ost
