/*
 * Fixtures that point the program at a temporary shop folder, pin its clock and pin the TZ zone
 * while a test runs. ShopTest and EmptyShopTest build a fresh TempShop for each test.
 */
#include "support/test_shop.h"

#include "core/clock.h"
#include "core/config.h"
#include "core/db/db.h"
#include "core/db/schema.h"
#include "core/settings/settings.h"

#include <QDir>
#include <QTimeZone>

#include <ctime>

namespace testsupport {

TempShop::TempShop(Init init) {
    if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary folder");
    // Idle connections are closed and the settings cache cleared before the folder changes, so
    // nothing opened or read for the previous shop is reused.
    db::close_idle_connections();
    config::set_base_dir(dir_.path());
    db::set_shared_data_folder(false);
    clear_settings_cache();
    QDir().mkpath(config::paths().data_dir);
    if (init == Init::Migrated) db::init_db();
}

TempShop::~TempShop() {
    // This runs before the QTemporaryDir member is destroyed, so no idle connection still holds
    // the database when the folder is removed.
    db::close_idle_connections();
    clear_settings_cache();
}

QString TempShop::base_dir() const { return dir_.path(); }
QString TempShop::data_dir() const { return config::paths().data_dir; }
QString TempShop::db_path() const { return config::paths().db_path; }
void TempShop::init_db() { db::init_db(); }

PinnedClock::PinnedClock(const QString& utc_iso) {
    QDateTime t = QDateTime::fromString(utc_iso, Qt::ISODate);
    t.setTimeZone(QTimeZone::utc());
    clock_::pin(t);
}

PinnedClock::~PinnedClock() { clock_::unpin(); }

LocalZone::LocalZone(const char* tz) : saved_(qgetenv("TZ")) {
    qputenv("TZ", tz);
    tzset();
}

LocalZone::~LocalZone() {
    // A null saved value means TZ was unset before, so it is removed rather than set to empty.
    // tzset makes the C library read it again.
    if (saved_.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved_);
    tzset();
}

void ShopTest::SetUp() { shop = std::make_unique<TempShop>(TempShop::Init::Migrated); }
void ShopTest::TearDown() { shop.reset(); }
void EmptyShopTest::SetUp() { shop = std::make_unique<TempShop>(TempShop::Init::EmptyFolder); }
void EmptyShopTest::TearDown() { shop.reset(); }

}  // namespace testsupport
