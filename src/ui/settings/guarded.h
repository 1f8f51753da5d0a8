#pragma once
// Runs one change of the settings screen and shows its refusal: the message
// of an AppError as it stands, any other failure as common.error_detail.
// True when the change went through.

#include "core/errors.h"
#include "core/i18n/i18n.h"
#include "ui/widgets/message_box.h"

#include <exception>

namespace settings_ui {

template <typename F>
bool guarded(QWidget* parent, F&& change) {
    try {
        change();
        return true;
    } catch (const AppError& e) {
        ui::alert(parent, e.message());
    } catch (const std::exception& e) {
        ui::alert(parent, i18n::tr("common.error_detail",
                                   {{QStringLiteral("err"), QString::fromUtf8(e.what())}}));
    }
    return false;
}

}  // namespace settings_ui
