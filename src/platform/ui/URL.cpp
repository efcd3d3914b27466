/*
 * Checks web addresses and hands the accepted ones to the desktop's default handler.
 * IsOpenableAddress checks scheme, characters and host byte by byte. OpenAddress runs that check,
 * then parses the address strictly with QUrl and checks the scheme again before
 * QDesktopServices::openUrl.
 */
#include "platform/ui/URL.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include <string_view>

namespace ost {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool IsOpenableAddress(const std::string& address) {
  for (unsigned char c : address)
    if (c <= 0x20 || c == 0x7F) return false;
  std::string_view rest = address;
  if (StartsWithNoCase(rest, "https://"))
    rest.remove_prefix(8);
  else if (StartsWithNoCase(rest, "http://"))
    rest.remove_prefix(7);
  else
    return false;
  // The host: what stands before the path, query or fragment, without the user part.
  std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  // A port is cut only when no ']' stands in the host, so a bracketed IPv6 literal stays whole.
  if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos && host.find(']') == std::string_view::npos)
    host = host.substr(0, colon);
  return !host.empty();
}

bool OpenAddress(const std::string& address) {
  // Without an application object nothing is opened.
  if (!IsOpenableAddress(address) || !QGuiApplication::instance()) return false;
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) return false;
  return QDesktopServices::openUrl(url);
}

}  // namespace ost
