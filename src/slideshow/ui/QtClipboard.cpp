/*
 * Wraps the toolkit's clipboard behind IClipboard, with each engine format name carried under the
 * MIME type that ClipboardMimeType makes from it. Reads ask the current QMimeData for that type
 * and copy out its bytes. SetData builds one QMimeData holding every item and hands it over in a
 * single call, which replaces whatever the clipboard held. CreateQtClipboard yields an instance
 * only while a GUI application object exists.
 */
#include "slideshow/ui/QtClipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

#include "platform/StringUtils.h"

namespace ost {

namespace {

QString Mime(const std::string& format) { return QString::fromStdString(ClipboardMimeType(format)); }

class TQtClipboard : public Implements<TInterfacedObject, IClipboard> {
  OST_CLASS(TQtClipboard, TInterfacedObject)

 public:
  bool HasFormat(const std::string& format) override {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(Mime(format));
  }

  bool GetData(const std::string& format, std::vector<std::uint8_t>& bytes) override {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(Mime(format))) return false;
    const QByteArray raw = data->data(Mime(format));
    bytes.assign(raw.constBegin(), raw.constEnd());
    return true;
  }

  bool SetData(const TClipboardItems& items) override {
    // All items share one QMimeData so that one clipboard entry offers every format at once.
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : items)
      data->setData(Mime(format), QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    // The clipboard takes the data over.
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
  }

  void Clear() override { QGuiApplication::clipboard()->clear(); }
};

}  // namespace

std::string ClipboardMimeType(const std::string& format) { return "application/x-ost-" + LowerCase(format); }

Ref<IClipboard> CreateQtClipboard() {
  // A plain QCoreApplication, or no application at all, yields nil here rather than a clipboard
  // that cannot work.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  return Ref<IClipboard>(Make<TQtClipboard>());
}

}  // namespace ost
