/*
 * Lets the user choose how this till reaches its data (standalone, host, or client of a shared
 * folder) and saves that choice. The constructor builds a status card for the current mode, three
 * radio buttons in a QButtonGroup whose ids equal the page indices of a stacked widget, and a save
 * button; checking a radio switches the page. The device name and address are looked up on the
 * first show, not in the constructor. save calls the network setter for the checked mode, first
 * testing a client path and asking before keeping one that fails.
 */
#include "ui/network/network_tab.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/i18n/i18n.h"
#include "core/network/network.h"
#include "ui/widgets/message_box.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QLabel* wrapped(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// The ids double as page indices, so build_pages must add its pages in this same order.
enum Page { kStandalone = 0, kHost = 1, kClient = 2 };

}  // namespace

NetworkTab::NetworkTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("network_tab"));
    // Shown as "…" until the first showEvent fills in the real values.
    host_name_ = address_ = QStringLiteral("…");

    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);

    auto* title = new QLabel(i18n::tr(QStringLiteral("settings.net_title")), this);
    title->setObjectName(QStringLiteral("section_title"));
    column->addWidget(title);
    QLabel* intro = wrapped(i18n::tr(QStringLiteral("settings.net_intro")), this);
    intro->setObjectName(QStringLiteral("net_intro"));
    intro->setStyleSheet(
        QStringLiteral("QLabel#net_intro { background: #FEF3C7; color: #92400E; padding: 8px;"
                       " border-radius: 6px; }"));
    column->addWidget(intro);

    column->addWidget(build_status_card());

    column->addWidget(new QLabel(i18n::tr(QStringLiteral("settings.net_pick_mode")), this));
    group_ = new QButtonGroup(this);
    auto* radios = new QHBoxLayout();
    standalone_ = new QRadioButton(i18n::tr(QStringLiteral("settings.net_standalone")), this);
    host_ = new QRadioButton(i18n::tr(QStringLiteral("settings.net_host")), this);
    client_ = new QRadioButton(i18n::tr(QStringLiteral("settings.net_client")), this);
    group_->addButton(standalone_, kStandalone);
    group_->addButton(host_, kHost);
    group_->addButton(client_, kClient);
    // A QButtonGroup is exclusive by default, so only one mode can be checked.
    for (QRadioButton* r : {standalone_, host_, client_}) radios->addWidget(r);
    radios->addStretch(1);
    column->addLayout(radios);

    column->addWidget(build_pages());

    auto* save_row = new QHBoxLayout();
    save_ = new QPushButton(i18n::tr(QStringLiteral("settings.net_save_restart")), this);
    save_->setObjectName(QStringLiteral("btn_primary"));
    save_row->addWidget(save_);
    save_row->addStretch(1);
    column->addLayout(save_row);
    column->addStretch(1);

    // The current mode is checked before idToggled is connected, so this first check does not
    // reach show_page through the signal; it is called directly below.
    switch (network::current().mode) {
        case network::Mode::host:
            host_->setChecked(true);
            break;
        case network::Mode::client:
            client_->setChecked(true);
            break;
        case network::Mode::standalone:
            standalone_->setChecked(true);
            break;
    }
    // Both calls need pages_, group_, device_ and steps_, which are all built above.
    show_page();
    show_device();

    // idToggled fires for the button turned off as well as the one turned on; only the latter
    // switches the page.
    connect(group_, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) show_page();
    });
    connect(browse_, &QPushButton::clicked, this, &NetworkTab::pick_folder);
    // Through a lambda, so run_test gets no message pointer.
    connect(test_, &QPushButton::clicked, this, [this] { run_test(); });
    connect(save_, &QPushButton::clicked, this, &NetworkTab::save);
}

QWidget* NetworkTab::build_status_card() {
    // The card shows the state at construction and is not updated after save.
    const network::NetworkStatus status = network::get_status();
    const network::Resolution& now = network::current();
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("net_status_card"));
    // Grey stands for standalone.
    const char* colour = now.mode == network::Mode::host     ? "#059669"
                         : now.mode == network::Mode::client ? "#2563EB"
                                                             : "#64748B";
    card->setStyleSheet(
        QStringLiteral("QFrame#net_status_card { background: %1; border-radius: 8px;"
                       " } QFrame#net_status_card QLabel { color: white; }")
            .arg(QString::fromLatin1(colour)));
    auto* box = new QVBoxLayout(card);
    heading_ = new QLabel(card);
    heading_->setText(now.mode == network::Mode::host
                          ? i18n::tr(QStringLiteral("settings.net_is_host"))
                      : now.mode == network::Mode::client
                          ? i18n::tr(QStringLiteral("settings.net_is_client"))
                          : i18n::tr(QStringLiteral("settings.net_standalone_now")));
    QFont bold = heading_->font();
    bold.setBold(true);
    heading_->setFont(bold);
    box->addWidget(heading_);

    path_ =
        wrapped(i18n::tr(QStringLiteral("settings.path_is"),
                         {{"path", QChar(0x2066) + QDir::toNativeSeparators(status.shared_path) +
                                       QChar(0x2069)}}),
                card);
    // The path line is hidden when there is no shared path.
    path_->setVisible(!status.shared_path.isEmpty());
    box->addWidget(path_);

    fallback_ = wrapped(i18n::tr(QStringLiteral("settings.net_host_unreachable")), card);
    fallback_->setObjectName(QStringLiteral("net_fallback"));
    fallback_->setStyleSheet(QStringLiteral(
        "QLabel#net_fallback { background: #DC2626; color: white; padding: 4px; font-weight: bold; "
        "}"));
    // The red line appears only while the till runs on local data because of a fallback.
    fallback_->setVisible(status.fallback);
    box->addWidget(fallback_);

    // Filled by show_device.
    device_ = wrapped(QString(), card);
    box->addWidget(device_);
    return card;
}

QWidget* NetworkTab::build_pages() {
    pages_ = new QStackedWidget(this);

    // Page 0, standalone, holds only a note.
    pages_->addWidget(wrapped(i18n::tr(QStringLiteral("settings.net_no_extra")), pages_));

    auto* host_page = new QWidget(pages_);
    auto* host_box = new QVBoxLayout(host_page);
    host_box->setContentsMargins(0, 0, 0, 0);
    host_box->addWidget(wrapped(i18n::tr(QStringLiteral("settings.net_share_step")), host_page));
    // The host page shows this computer's data folder, read-only.
    host_folder_ = new QLineEdit(QDir::toNativeSeparators(config::paths().data_dir), host_page);
    host_folder_->setReadOnly(true);
    host_box->addWidget(host_folder_);
    steps_ = wrapped(QString(), host_page);
    host_box->addWidget(steps_);
    host_box->addStretch(1);
    pages_->addWidget(host_page);

    auto* client_page = new QWidget(pages_);
    auto* client_box = new QVBoxLayout(client_page);
    client_box->setContentsMargins(0, 0, 0, 0);
    client_box->addWidget(
        new QLabel(i18n::tr(QStringLiteral("settings.net_shared_path")), client_page));
    auto* path_row = new QHBoxLayout();
    client_path_ = new QLineEdit(client_page);
    client_path_->setObjectName(QStringLiteral("net_client_path"));
    client_path_->setPlaceholderText(i18n::tr(QStringLiteral("settings.net_path_example")));
    // A path typed from left to right whatever the language.
    client_path_->setLayoutDirection(Qt::LeftToRight);
    // Prefilled only when the till is already a client; otherwise the placeholder shows.
    if (network::current().mode == network::Mode::client)
        client_path_->setText(QDir::toNativeSeparators(network::get_status().shared_path));
    path_row->addWidget(client_path_, 1);
    browse_ = new QPushButton(i18n::tr(QStringLiteral("settings.browse")), client_page);
    path_row->addWidget(browse_);
    test_ = new QPushButton(i18n::tr(QStringLiteral("settings.net_test")), client_page);
    test_->setObjectName(QStringLiteral("btn_warning"));
    path_row->addWidget(test_);
    client_box->addLayout(path_row);
    result_ = wrapped(QString(), client_page);
    result_->setObjectName(QStringLiteral("net_test_result"));
    result_->hide();
    client_box->addWidget(result_);
    client_box->addStretch(1);
    pages_->addWidget(client_page);
    return pages_;
}

void NetworkTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The lookup runs on the first show only; later shows reuse the stored values.
    if (device_known_) return;
    device_known_ = true;
    const auto [name, address] = network::get_local_hostname_and_ip();
    host_name_ = name;
    address_ = address;
    show_device();
}

void NetworkTab::show_device() {
    // Both texts share the same host and address parameters.
    const i18n::Params who{{"host", host_name_}, {"v", address_}};
    device_->setText(i18n::tr(QStringLiteral("settings.this_device"), who));
    steps_->setText(i18n::tr(QStringLiteral("settings.net_steps"), who));
}

void NetworkTab::show_page() {
    const int id = group_->checkedId();
    // checkedId is -1 with nothing checked, which falls back to the standalone page.
    pages_->setCurrentIndex(id < 0 ? kStandalone : id);
}

void NetworkTab::pick_folder() {
    const QString dir = QFileDialog::getExistingDirectory(
        this, i18n::tr(QStringLiteral("settings.net_pick_folder")), client_path_->text());
    // A cancelled dialog returns an empty string and leaves the field unchanged.
    if (!dir.isEmpty()) client_path_->setText(QDir::toNativeSeparators(dir));
}

bool NetworkTab::run_test(QString* message) {
    const network::ConnectionTest r = network::test_connection(client_path_->text());
    // The success message carries its own mark.
    const QString mark = r.ok ? QStringLiteral("✅") : QStringLiteral("❌");
    // A failure "timeout" shows "❌  timeout"; a message already starting with its mark is kept as
    // is.
    QString line = r.message.startsWith(mark) ? r.message : mark + QStringLiteral("  ") + r.message;
    // Latency 12.345 adds "  (12.3 ms)"; with no latency nothing is added.
    if (r.latency_ms)
        line +=
            QStringLiteral("  (") + QString::number(*r.latency_ms, 'f', 1) + QStringLiteral(" ms)");
    result_->setText(line);
    result_->setStyleSheet(QStringLiteral("QLabel#net_test_result { color: %1; }")
                               .arg(r.ok ? QStringLiteral("#059669") : QStringLiteral("#DC2626")));
    result_->show();
    // The caller gets the message without the added mark or latency.
    if (message) *message = r.message;
    return r.ok;
}

void NetworkTab::save() {
    // An AppError from any setter is shown as an alert and the success message is skipped.
    try {
        switch (group_->checkedId()) {
            case kHost:
                network::set_host();
                break;
            case kClient: {
                const QString path = client_path_->text().trimmed();
                // A path of only spaces counts as empty, and nothing is saved.
                if (path.isEmpty()) {
                    ui::alert(this, i18n::tr(QStringLiteral("settings.net_path_required")));
                    return;
                }
                QString why;
                // A failed test asks for confirmation; declining returns without saving.
                if (!run_test(&why) &&
                    !ui::confirm(this, QStringLiteral("⚠️  ") +
                                           i18n::tr(QStringLiteral("settings.net_test_failed"),
                                                    {{"err", why}})))
                    return;
                network::set_client(path);
                break;
            }
            default:
                // Also covers -1, when no radio is checked.
                network::set_standalone();
                break;
        }
    } catch (const AppError& e) {
        ui::alert(this, e.message());
        return;
    }
    // Reached only after a setter has returned without throwing.
    ui::info(this, i18n::tr(QStringLiteral("settings.net_saved")),
             i18n::tr(QStringLiteral("settings.saved")));
}
