#include "editing/ui/VisualDesignPopupMenu.h"

#include <QActionGroup>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <memory>
#include <utility>

#include "editing/VisualDesignSceneObjects.h"
#include "editing/ui/BarPopupMenu.h"
#include "editing/ui/ControlTools.h"
#include "editing/ui/VisualDesignHelperDialogWidgets.h"
#include "framework/InterfaceFactoryInt.h"
#include "imaging/Bitmap32Tools.h"

namespace ost {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The named image as an icon; none when the service or the image is missing.
QIcon MenuIcon(std::int32_t imageIndex) {
  if (imageIndex < 0 || imageIndex >= static_cast<std::int32_t>(std::size(kVisualDesignMenuImageNames)) ||
      !InterfaceFactoryAssigned())
    return {};
  // As the overlay's icons: from the image service, a name it lacks from the program's resource.
  const Ref<IBitmap32> bitmap = GetGripImage(kVisualDesignMenuImageNames[imageIndex]);
  if (!bitmap || bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0) return {};
  // Our pixels are 32-bit ARGB words, not premultiplied: the toolkit's ARGB32 format.
  const QImage view(reinterpret_cast<const uchar*>(bitmap->GetBits()), bitmap->GetWidth(), bitmap->GetHeight(),
                    bitmap->GetWidth() * 4, QImage::Format_ARGB32);
  return QIcon(QPixmap::fromImage(view.copy()));
}

void AddItems(QMenu* menu, const std::vector<TDesignMenuItem>& items, TDesignMenuCommand* chosen) {
  QActionGroup* group = nullptr;
  for (const TDesignMenuItem& item : items) {
    if (!item.Visible) continue;
    if (item.Separator) {
      menu->addSeparator();
      continue;
    }
    QAction* action = nullptr;
    if (!item.Items.empty()) {
      QMenu* sub = menu->addMenu(Text(item.Caption));
      sub->setObjectName(Text(item.Name));
      AddItems(sub, item.Items, chosen);
      action = sub->menuAction();
    } else {
      action = menu->addAction(Text(item.Caption));
      const TDesignMenuCommand command = item.Command;
      QObject::connect(action, &QAction::triggered, menu, [chosen, command] { *chosen = command; });
    }
    action->setObjectName(Text(item.Name));
    action->setEnabled(item.Enabled);
    if (!item.Hint.empty()) {
      action->setToolTip(Text(item.Hint));
      action->setStatusTip(Text(item.Hint));
    }
    if (item.ImageIndex >= 0) action->setIcon(MenuIcon(item.ImageIndex));
    if (item.Checkable) {
      action->setCheckable(true);
      action->setChecked(item.Checked);
      if (item.GroupIndex > 0) {
        if (!group) group = new QActionGroup(menu);
        group->addAction(action);
      }
    }
  }
  menu->setToolTipsVisible(true);
}

}  // namespace

bool ExecuteVisualDesignCommand(TVisualDesignHelperDummyForm& form, TDesignMenuCommand command, QWidget* owner) {
  if (command == TDesignMenuCommand::None) return true;
  const TDesignMenuItem* item = form.FindCommand(command);
  return RunGuarded(owner, item ? item->Caption : std::string(), [&form, command] { form.Execute(command); });
}

void BuildVisualDesignMenu(QMenu* menu, const TVisualDesignHelperDummyForm& form, TDesignMenuCommand* chosen) {
  AddItems(menu, form.GetItems(), chosen);
}

void ConnectVisualDesignDialogs(TVisualDesignHelperDummyForm& form, QWidget* parent) {
  const QPointer<QWidget> owner(parent);
  form.OnRunRotationDialog = [owner](TRotateMovePathModel& model) {
    return ExecuteRotateMovePathDialog(owner.data(), model);
  };
  form.OnRunDurationDialog = [owner](TScaleMovementPathModel& model) {
    return ExecuteScaleMovementPathDialog(owner.data(), model);
  };
  form.OnShowManualEntry = [owner](IRectItemVisualDesignHelper* editor) {
    ShowVisualDesignManualTypeIn(owner.data(), editor);
  };
}

void ShowVisualDesignPopupMenu(IVisualDesignHelper* designer, const QPoint& globalPos, QWidget* parent) {
  if (!designer) return;
  TVisualDesignHelperDummyForm& form = GetVisualDesignDummyForm();
  form.Attach(designer);
  ConnectVisualDesignDialogs(form, parent);
  form.UpdateMenu();
  TDesignMenuCommand chosen = TDesignMenuCommand::None;
  {
    QMenu menu(parent);
    menu.setObjectName(QStringLiteral("MoveablePopupMenu"));
    BuildVisualDesignMenu(&menu, form, &chosen);
    menu.exec(globalPos);
  }
  ExecuteVisualDesignCommand(form, chosen, parent);
}

namespace {

// Drops what an earlier popup built into Menu: its items, submenus and item groups.
void ClearMenu(QMenu* menu) {
  menu->clear();
  qDeleteAll(menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
  qDeleteAll(menu->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
}

// The overlays' popup hook on the toolkit: a popup proxy over the bar menu "MoveablePopupMenu",
// which shows the menu for the overlay the form serves.
class TQtVisualDesignPopupMenu : public Implements<TInterfacedObject, IVisualDesignPopupMenu> {
  OST_CLASS(TQtVisualDesignPopupMenu, TInterfacedObject)

 public:
  TPopupProxy& Proxy() { return proxy_; }
  // Keeps a menu that has no parent to own it.
  void Own(QMenu* menu) { ownMenu_.reset(menu); }
  // View coordinates are the host's business: the menu opens where the mouse is.
  void Popup(std::int32_t /*x*/, std::int32_t /*y*/) override {
    const QPoint at = QCursor::pos();
    proxy_.Popup(at.x(), at.y());
  }

 private:
  // Declared before the proxy, so that the proxy lets go of the menu first.
  std::unique_ptr<QMenu> ownMenu_;
  TPopupProxy proxy_;
};

}  // namespace

void InstallVisualDesignPopupMenu(QWidget* parent) {
  QMenu* menu = CreateBarPopupMenu(parent, "MoveablePopupMenu");
  TBarPopupMenu* bar = BarPopupMenuOf(menu);
  const QPointer<QWidget> owner(parent);
  auto chosen = std::make_shared<TDesignMenuCommand>(TDesignMenuCommand::None);
  bar->OnPopup = [menu, owner, chosen] {
    TVisualDesignHelperDummyForm& form = GetVisualDesignDummyForm();
    if (!form.GetOverlay()) return;
    ConnectVisualDesignDialogs(form, owner.data());
    form.UpdateMenu();
    ClearMenu(menu);
    *chosen = TDesignMenuCommand::None;
    BuildVisualDesignMenu(menu, form, chosen.get());
  };
  // The chosen command runs once the menu has closed, so that a dialog it opens is not stacked over
  // the menu; without an overlay nothing shows.
  // (What the command needs is held in locals: a host that goes while its menu is open takes this
  // handler with it.)
  bar->OnShow = [show = bar->OnShow, chosen, owner](std::int32_t x, std::int32_t y) {
    if (!GetVisualDesignDummyForm().GetOverlay()) return;
    const std::function<void(std::int32_t, std::int32_t)> run = show;
    const std::shared_ptr<TDesignMenuCommand> choice = chosen;
    run(x, y);
    const TDesignMenuCommand command = std::exchange(*choice, TDesignMenuCommand::None);
    ExecuteVisualDesignCommand(GetVisualDesignDummyForm(), command, owner.data());
  };
  Ref<TQtVisualDesignPopupMenu> proxy = Make<TQtVisualDesignPopupMenu>();
  if (!parent) proxy->Own(menu);
  proxy->Proxy().SetProxyMenu(bar);
  GetVisualDesignDummyForm().SetPopupProxy(proxy);
}

}  // namespace ost
