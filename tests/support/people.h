#pragma once

// Logged-in users for service and screen tests.
//
//   class MyTest : public testsupport::PeopleTest {};
//   TEST_F(MyTest, X) { testsupport::login_as("cashier"); ... }
//
// Accounts are made through the user service: the shop's first account
// ("root", an administrator) with nobody logged in, every later one while
// root's session is open. Each costs a real password hash.

#include "core/records.h"
#include "support/test_shop.h"

#include <QString>

namespace testsupport {

// The password of every account these helpers create.
inline constexpr char TEST_PASSWORD[] = "test-pass-1";

// A new active user of `role` ("<role>1", "<role>2", …, full name "Test <role> n"),
// logged in through the login service with `branch_uuid`. Any session open
// before is ended first.
User login_as(const QString& role, const QString& branch_uuid = QString());

// A new user of `role` made by root, without logging it in. Leaves nobody
// logged in.
User create_user(const QString& role, const QString& branch_uuid = QString());

// Ends the session (writing its logout entry) when one is open.
void logout();

// ShopTest that never leaves a session behind for the next test.
class PeopleTest : public ShopTest {
protected:
    void TearDown() override;
};

}  // namespace testsupport
