#pragma once

// A throwaway shop for tests: a temporary base folder with its data folder and
// (unless asked otherwise) a freshly bootstrapped database. Removed on destruction.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace testsupport {

class TempShop {
public:
    enum class Init { Migrated, EmptyFolder };
    explicit TempShop(Init init = Init::Migrated);
    ~TempShop();
    TempShop(const TempShop&) = delete;
    TempShop& operator=(const TempShop&) = delete;

    QString base_dir() const;
    QString data_dir() const;
    QString db_path() const;
    // Runs db::init_db() on this shop (again).
    void init_db();

private:
    QTemporaryDir dir_;
};

// Pins the program's clock for the life of the object ("yyyy-MM-ddTHH:mm:ss" UTC).
class PinnedClock {
public:
    explicit PinnedClock(const QString& utc_iso);
    ~PinnedClock();
};

// Pins the computer's time zone (TZ) for the life of the object, so local
// times on receipts and screens can be checked.
class LocalZone {
public:
    explicit LocalZone(const char* tz);
    ~LocalZone();
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    QByteArray saved_;
};

// gtest fixture with a migrated shop in `shop`.
class ShopTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<TempShop> shop;
};

// Same, but the data folder exists and the database file has not been created.
class EmptyShopTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<TempShop> shop;
};

}  // namespace testsupport
