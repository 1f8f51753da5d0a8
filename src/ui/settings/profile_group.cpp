/*
 * Shows a business profile chooser and a check box for each capability, and saves either a new
 * profile or the ticked capabilities. load() selects the current profile and ticks the boxes from
 * profiles::capabilities. save() applies a newly chosen profile, or, when the type is unchanged,
 * writes the enabled boxes as settings. On success it reloads and emits saved().
 */
#include "ui/settings/profile_group.h"

#include "core/i18n/i18n.h"
#include "core/profiles/profiles.h"
#include "core/settings/settings_edit.h"
#include "ui/settings/guarded.h"
#include "ui/widgets/flow_layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ProfileGroup::ProfileGroup(QWidget* parent) : QGroupBox(i18n::tr("settings.profile"), parent) {
    setObjectName(QStringLiteral("profile_group"));
    auto* column = new QVBoxLayout(this);
    auto* hint = new QLabel(i18n::tr("settings.profile_hint"), this);
    hint->setObjectName(QStringLiteral("label_muted"));
    hint->setWordWrap(true);
    column->addWidget(hint);

    auto* form = new QFormLayout();
    type_ = new QComboBox(this);
    type_->setMinimumWidth(220);
    for (const QString& id : profiles::profile_ids())
        type_->addItem(profiles::display_name(id, i18n::get_language()), id);
    form->addRow(i18n::tr("settings.profile_type") + QStringLiteral(":"), type_);
    column->addLayout(form);

    auto* boxes = new QWidget(this);
    auto* flow = new FlowLayout(boxes, 0, 12);
    for (const QString& cap : profiles::CAPABILITIES) {
        auto* box = new QCheckBox(i18n::tr(QStringLiteral("settings.") + cap), boxes);
        // Boxes are enabled only for capabilities in SHIPPED; the others stay visible but cannot
        // be changed. caps_ is keyed by capability id, and save uses those ids as setting keys.
        box->setEnabled(profiles::SHIPPED.contains(cap));
        flow->addWidget(box);
        caps_.insert(cap, box);
    }
    column->addWidget(boxes);
    auto* coming = new QLabel(i18n::tr("settings.cap_coming"), this);
    coming->setStyleSheet(QStringLiteral("color:#F59E0B;"));
    coming->setWordWrap(true);
    column->addWidget(coming);

    auto* row = new QHBoxLayout();
    save_ = new QPushButton(i18n::tr("settings.profile_save"), this);
    save_->setObjectName(QStringLiteral("btn_primary"));
    connect(save_, &QPushButton::clicked, this, &ProfileGroup::save);
    status_ = new QLabel(this);
    status_->setStyleSheet(QStringLiteral("color:#10B981;"));
    row->addWidget(save_);
    row->addWidget(status_, 1);
    column->addLayout(row);
}

void ProfileGroup::load() {
    const int index = type_->findData(profiles::current());
    // A current profile that is not in the list falls back to the first entry.
    type_->setCurrentIndex(index < 0 ? 0 : index);
    const QMap<QString, bool> flags = profiles::capabilities();
    for (auto it = caps_.cbegin(); it != caps_.cend(); ++it)
        (*it)->setChecked(flags.value(it.key()));
}

void ProfileGroup::save() {
    // An item with empty data falls back to DEFAULT_PROFILE.
    const QString chosen = type_->currentData().toString().isEmpty()
                               ? profiles::DEFAULT_PROFILE
                               : type_->currentData().toString();
    const bool ok = settings_ui::guarded(this, [&] {
        // A different profile is applied and the ticked boxes are ignored. The return leaves only
        // the lambda, so the reload below still runs.
        if (chosen != profiles::current()) {
            profiles::apply(chosen, true);
            return;
        }
        settings_edit::Values values;
        for (auto it = caps_.cbegin(); it != caps_.cend(); ++it)
            if ((*it)->isEnabled())
                values.append(
                    {it.key(), (*it)->isChecked() ? QStringLiteral("1") : QStringLiteral("0")});
        settings_edit::save_values(values);
    });
    if (!ok) return;
    load();  // a new profile set its own capabilities
    status_->setText(i18n::tr("settings.profile_saved"));
    Q_EMIT saved();
}
