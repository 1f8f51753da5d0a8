/*
 * Sets the bar's text and colour from network::current() and hides it when there is nothing to
 * say. refresh runs at construction and again on each language change; later network changes are
 * not followed. Fallback always wins: a bold red banner naming the shared folder and the local
 * data folder. Otherwise a host shows green and a client blue, unless fallback_only is set;
 * standalone leaves the text empty and the bar hidden.
 */
#include "ui/network/network_status_bar.h"

#include "core/i18n/i18n.h"
#include "core/network/network.h"

#include <QDir>

NetworkStatusBar::NetworkStatusBar(bool fallback_only, QWidget* parent)
    : QLabel(parent), fallback_only_(fallback_only) {
    setObjectName(QStringLiteral("network_status_bar"));
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    refresh();
    // Re-renders on each language change so the translated text follows.
    i18n::i18n_manager().on_language_change(this, [this](const QString&) { refresh(); });
}

void NetworkStatusBar::refresh() {
    const network::Resolution& r = network::current();
    // Paths keep their own left-to-right order inside a right-to-left line.
    const auto isolated = [](const QString& path) {
        // U+2066 and U+2069 are the Unicode left-to-right isolate marks; separators are shown in
        // the platform's native form.
        return QChar(0x2066) + QDir::toNativeSeparators(path) + QChar(0x2069);
    };
    const QString shared = isolated(r.asked.shared_path);
    const QString data = isolated(r.data_dir);
    QString text;
    QString colour;
    if (r.fallback) {
        text = i18n::tr(QStringLiteral("network.fallback_banner"), {{"path", shared}, {"d", data}});
        colour = QStringLiteral("#DC2626");
    } else if (!fallback_only_ && r.mode == network::Mode::host) {
        text = i18n::tr(QStringLiteral("network.status_host"), {{"path", data}});
        colour = QStringLiteral("#059669");
    } else if (!fallback_only_ && r.mode == network::Mode::client) {
        text = i18n::tr(QStringLiteral("network.status_client"), {{"path", data}});
        colour = QStringLiteral("#2563EB");
    }
    setText(text);
    // An empty text, as for standalone or a non-fallback login page, hides the bar.
    setVisible(!text.isEmpty());
    setStyleSheet(QStringLiteral(
                      "QLabel#network_status_bar { background: %1; color: white; padding: 4px 12px;"
                      " font-weight: %2; }")
                      .arg(colour, r.fallback ? QStringLiteral("bold") : QStringLiteral("normal")));
}
