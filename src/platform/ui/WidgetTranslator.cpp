#include "platform/ui/WidgetTranslator.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTableWidget>
#include <QWidget>

#include "platform/Localizer.h"

namespace ost {
namespace {

// The current language's form of a shown text; the text itself when no catalogue knows it.
QString TranslateShown(const QString& shown) {
  if (shown.isEmpty()) return shown;
  const Ref<ILocalizer> localizer = GetLocalizer();
  const std::string text = shown.toStdString();
  const std::string translated = localizer->TranslateText(localizer->SourceText(text));
  return translated == text ? shown : QString::fromStdString(translated);
}

// Window titles are made of parts ("Plenwick - Einstellungen"): each part is translated alone when
// the whole title is not known.
QString TranslateTitle(const QString& title) {
  const QString whole = TranslateShown(title);
  if (whole != title) return whole;
  static const QString kSeparator = QStringLiteral(" - ");
  QStringList parts = title.split(kSeparator);
  if (parts.size() < 2) return title;
  for (QString& part : parts) part = TranslateShown(part);
  return parts.join(kSeparator);
}

void TranslateActions(QWidget* widget) {
  for (QAction* action : widget->actions()) {
    if (action->isSeparator()) continue;
    const QString text = TranslateShown(action->text());
    if (text != action->text()) action->setText(text);
    if (QMenu* menu = action->menu()) TranslateWidgetTree(menu);
  }
}

// The headers of a table's columns and rows.
void TranslateHeaders(QTableWidget* table) {
  for (int i = 0; i < table->columnCount(); ++i)
    if (QTableWidgetItem* item = table->horizontalHeaderItem(i)) {
      const QString text = TranslateShown(item->text());
      if (text != item->text()) item->setText(text);
    }
  for (int i = 0; i < table->rowCount(); ++i)
    if (QTableWidgetItem* item = table->verticalHeaderItem(i)) {
      const QString text = TranslateShown(item->text());
      if (text != item->text()) item->setText(text);
    }
}

void TranslateWidget(QWidget* widget) {
  // A docked panel shows its title in its own bar, as a window does.
  if (widget->isWindow() || qobject_cast<QDockWidget*>(widget)) {
    const QString title = TranslateTitle(widget->windowTitle());
    if (title != widget->windowTitle()) widget->setWindowTitle(title);
  }
  if (!widget->toolTip().isEmpty()) widget->setToolTip(TranslateShown(widget->toolTip()));
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    if (label->textFormat() != Qt::RichText && !label->text().isEmpty()) {
      const QString text = TranslateShown(label->text());
      if (text != label->text()) label->setText(text);
    }
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    const QString text = TranslateShown(button->text());
    if (text != button->text()) button->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    const QString text = TranslateShown(group->title());
    if (text != group->title()) group->setTitle(text);
  } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
    for (int i = 0; i < tabs->count(); ++i) {
      const QString text = TranslateShown(tabs->tabText(i));
      if (text != tabs->tabText(i)) tabs->setTabText(i, text);
    }
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    // The entries of a list to choose from; what is typed into an editable one is the user's.
    if (!combo->isEditable())
      for (int i = 0; i < combo->count(); ++i) {
        const QString text = TranslateShown(combo->itemText(i));
        if (text != combo->itemText(i)) combo->setItemText(i, text);
      }
  } else if (auto* table = qobject_cast<QTableWidget*>(widget)) {
    TranslateHeaders(table);
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    // The hint an empty field shows; what is typed into it is the user's.
    const QString hint = TranslateShown(edit->placeholderText());
    if (hint != edit->placeholderText()) edit->setPlaceholderText(hint);
  }
  TranslateActions(widget);
}

bool KeepsTexts(QWidget* widget) { return widget->window()->property(kKeepTextsProperty).toBool(); }

// Translates each widget as it shows: a window's widgets show with it, one put into a shown window
// later (a page's sheet made when the page is first shown) shows then.
class TShowFilter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      if (!KeepsTexts(widget)) TranslateWidget(widget);
    }
    return false;
  }
};

void TranslateAllWindows() {
  for (QWidget* window : QApplication::topLevelWidgets()) TranslateWidgetTree(window);
}

struct TInstalled {
  QPointer<TShowFilter> Filter;
  int Listener = 0;
};

TInstalled& Installed() {
  static TInstalled installed;
  return installed;
}

}  // namespace

void TranslateWidgetTree(QWidget* window) {
  if (!window || KeepsTexts(window)) return;
  TranslateWidget(window);
  for (QWidget* child : window->findChildren<QWidget*>()) TranslateWidget(child);
}

void InstallWidgetTranslator() {
  TInstalled& installed = Installed();
  if (installed.Filter) return;
  installed.Filter = new TShowFilter;
  qApp->installEventFilter(installed.Filter);
  installed.Listener = AddLanguageListener(&TranslateAllWindows);
  SetComponentTranslator([](TObject*) { TranslateAllWindows(); });
}

void RemoveWidgetTranslator() {
  TInstalled& installed = Installed();
  SetComponentTranslator(nullptr);
  if (installed.Listener) RemoveLanguageListener(installed.Listener);
  installed.Listener = 0;
  if (installed.Filter) {
    qApp->removeEventFilter(installed.Filter);
    delete installed.Filter;
  }
}

}  // namespace ost
