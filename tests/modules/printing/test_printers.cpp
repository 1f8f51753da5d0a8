// The printer registry: validation, defaults per role, removal, and where the
// list of the system's printers comes from.

#include "modules/printing/printers.h"

#include "core/db/db.h"
#include "core/errors.h"
#include "platform/spooler.h"
#include "support/cups_harness.h"
#include "support/people.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using testsupport::PeopleTest;

// Every test in this fixture starts as a manager, because adding, editing, removing and setting
// defaults all raise PermissionError for a cashier (see the last test of the fixture).
class PrinterRegistry : public PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        testsupport::login_as(QStringLiteral("manager"));
    }

    // Records a test failure when the uuid is not found, yet returns a blank Printer so the later
    // checks still run and report their own mismatches.
    static printers::Printer stored(const QString& uuid) {
        const auto p = printers::get_printer(uuid);
        EXPECT_TRUE(p.has_value()) << uuid.toStdString();
        return p.value_or(printers::Printer{});
    }
};

TEST_F(PrinterRegistry, BlankNamesAreRefusedAndNewPrintersGoAfterEveryOther) {
    struct Case {
        const char* label;
        const char* printer_name;
        const char16_t* message;
    };
    // A blank label and a blank printer name each get their own message, and whitespace-only
    // values (spaces, or spaces with a tab) count as blank.
    const Case refused[] = {
        {"", "EPSON TM-T20", u"يرجى إدخال اسم وصفي للطابعة"},
        {"   ", "EPSON TM-T20", u"يرجى إدخال اسم وصفي للطابعة"},
        {"Counter", "", u"يرجى اختيار الطابعة من القائمة"},
        {"Counter", " \t ", u"يرجى اختيار الطابعة من القائمة"},
    };
    for (const Case& c : refused) {
        try {
            // The fourth argument asks for the printer to become its role's default; it makes no
            // difference here, because the names are checked first.
            printers::add_printer(c.label, c.printer_name, "receipt", true);
            ADD_FAILURE() << "accepted " << c.label << " / " << c.printer_name;
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf16(c.message));
        }
    }
    // An empty role with false lists every printer, inactive ones too, so this proves none of the
    // refused calls stored a row.
    EXPECT_TRUE(printers::list_printers(QString(), false).isEmpty());

    // Both the label and the printer name are stored trimmed, as the next checks show.
    const QString first = printers::add_printer("  الكاشير  ", "  EPSON TM-T20  ", "receipt");
    const QString second = printers::add_printer("Grill", "Kitchen-1", "kitchen");
    // Sort order starts at 1 and each new printer gets the next number.
    EXPECT_EQ(stored(first).sort_order, 1);
    EXPECT_EQ(stored(second).sort_order, 2);
    EXPECT_EQ(stored(first).label, "الكاشير");
    EXPECT_EQ(stored(first).printer_name, "EPSON TM-T20");

    // Even after the last printer is removed, a new one is listed after it.
    printers::delete_printer(second);
    // The order goes on counting past removed printers: after printers 1 and 2 were added and 2
    // was removed, the next one gets 3 rather than reusing 2.
    EXPECT_EQ(stored(printers::add_printer("Bar", "Kitchen-2", "kitchen")).sort_order, 3);

    // Editing keeps the same rules for names.
    EXPECT_THROW(printers::update_printer(first, " ", "X", "receipt"), AppError);
    EXPECT_EQ(stored(first).label, "الكاشير");
}

TEST_F(PrinterRegistry, ANewDefaultTakesTheFlagFromItsOwnRoleOnly) {
    const QString receipt = printers::add_printer("Counter", "R1", "receipt", true);
    const QString old_kitchen = printers::add_printer("Old grill", "K0", "kitchen", true);
    // This stale flag checks that a new default clears the flag on inactive printers of the role
    // as well.
    printers::delete_printer(old_kitchen);  // inactive, still flagged
    // Each default added for the same role takes the flag from the earlier one, so only the last
    // of the kitchen printers keeps it and the receipt default is left alone.
    const QString kitchen = printers::add_printer("Grill", "K1", "kitchen", true);
    const QString bar = printers::add_printer("Bar", "K2", "kitchen", true);

    EXPECT_TRUE(stored(bar).is_default);
    EXPECT_FALSE(stored(kitchen).is_default);
    EXPECT_FALSE(stored(old_kitchen).is_default);
    EXPECT_TRUE(stored(receipt).is_default);

    // set_default moves the flag within the printer's own role and leaves the receipt default set.
    printers::set_default(kitchen);
    EXPECT_TRUE(stored(kitchen).is_default);
    EXPECT_FALSE(stored(bar).is_default);
    EXPECT_TRUE(stored(receipt).is_default);

    // Moving a printer into another role as its default clears that role only.
    printers::update_printer(bar, "Bar", "K2", "receipt", true, true);
    EXPECT_TRUE(stored(bar).is_default);
    EXPECT_TRUE(stored(bar).auto_print);
    EXPECT_FALSE(stored(receipt).is_default);
    EXPECT_TRUE(stored(kitchen).is_default);

    // A printer that is not there changes nothing.
    printers::set_default(db::new_uuid());
    printers::update_printer(db::new_uuid(), "Ghost", "G", "receipt", true);
    EXPECT_TRUE(stored(bar).is_default);
}

TEST_F(PrinterRegistry, TheDefaultFallsBackToTheFirstActivePrinterOfTheRole) {
    // With no printers at all, no default is found and the receipt name comes back empty.
    EXPECT_FALSE(printers::get_default_printer("receipt").has_value());
    EXPECT_EQ(printers::get_receipt_printer_name(), "");

    const QString a = printers::add_printer("Front", "R-front", "receipt");
    const QString b = printers::add_printer("Back", "R-back", "receipt");
    printers::add_printer("Grill", "K1", "kitchen");
    // With no flagged printer the role falls back to its first active printer in sort order, so
    // the first one added wins.
    EXPECT_EQ(printers::get_default_printer("receipt")->uuid, a);

    printers::set_default(b);
    EXPECT_EQ(printers::get_receipt_printer_name(), "R-back");

    // Removing the default hands the role to the next printer, though its own
    // flag stays 0; the removed one is still readable by its uuid.
    printers::delete_printer(b);
    EXPECT_EQ(printers::get_receipt_printer_name(), "R-front");
    EXPECT_FALSE(stored(a).is_default);
    const printers::Printer removed = stored(b);
    EXPECT_FALSE(removed.is_active);
    EXPECT_TRUE(removed.is_default);

    QStringList listed;
    // With no arguments only active printers of every role are listed; with a role and false the
    // inactive ones come back too.
    for (const auto& p : printers::list_printers()) listed << p.label;
    EXPECT_EQ(listed, (QStringList{"Front", "Grill"}));
    listed.clear();
    for (const auto& p : printers::list_printers("receipt", false)) listed << p.label;
    EXPECT_EQ(listed, (QStringList{"Front", "Back"}));
    EXPECT_EQ(printers::get_kitchen_printers().size(), 1);

    // A role outside the known ones gets a fallback icon and its own name as its label.
    EXPECT_EQ(printers::role_icon("bar"), "🔧");
    EXPECT_EQ(printers::role_label("bar"), "bar");
    EXPECT_EQ(stored(a).role_label(), "إيصالات");
}

// A cashier may still read the registry; every change throws PermissionError and leaves the one
// stored printer as it was.
TEST_F(PrinterRegistry, OnlyManagersChangeTheRegistry) {
    const QString uuid = printers::add_printer("Counter", "R1", "receipt", true);
    testsupport::login_as(QStringLiteral("cashier"));
    EXPECT_THROW(printers::add_printer("Other", "R2", "receipt", true), PermissionError);
    EXPECT_THROW(printers::delete_printer(uuid), PermissionError);
    EXPECT_THROW(printers::set_default(uuid), PermissionError);
    EXPECT_THROW(printers::update_printer(uuid, "X", "R9", "other"), PermissionError);
    EXPECT_EQ(printers::list_printers().size(), 1);
    EXPECT_EQ(printers::get_receipt_printer_name(), "R1");
}

// Restores the source and the print server whatever a test did.
class SystemPrinterSources : public ::testing::Test {
protected:
    // Clearing the injected source puts lookups back on the spooler, so one test's source never
    // leaks into the next.
    void TearDown() override { printers::set_system_printer_source({}); }
};

TEST_F(SystemPrinterSources, TheFirstSourceWithNamesWins) {
    // Aims the spooler at a socket that does not exist, so a fallback to it finds no printers.
    testsupport::ScopedPrintServer nowhere(QStringLiteral("/nonexistent/davo/cups.sock"));

    // An injected source that returns names is used as it is, both for the system list and for the
    // list offered in settings.
    printers::set_system_printer_source([] { return QStringList{"EPSON", "Kitchen"}; });
    EXPECT_EQ(printers::list_system_printers(), (QStringList{"EPSON", "Kitchen"}));
    EXPECT_EQ(printers::list_available_printers(), (QStringList{"EPSON", "Kitchen"}));

    // An empty or failing first source falls through; here nothing answers.
    printers::set_system_printer_source([] { return QStringList{}; });
    EXPECT_TRUE(printers::list_system_printers().isEmpty());
    // A source that throws is caught and treated like an empty one, so neither list call throws.
    printers::set_system_printer_source([]() -> QStringList { throw std::runtime_error("x"); });
    EXPECT_TRUE(printers::list_system_printers().isEmpty());
    EXPECT_TRUE(printers::list_available_printers().isEmpty());

    testsupport::CupsServer server;
    // The rest needs a running CUPS harness, so the test is skipped where none can be started.
    if (!server.ready()) GTEST_SKIP() << server.why_not_ready().toStdString();
    testsupport::ScopedPrintServer cups(server.server());
    // The harness returns an empty string once the queue exists.
    ASSERT_EQ(server.add_raw_queue("spooler_only", 9), "");
    printers::set_system_printer_source([] { return QStringList{}; });
    // An empty injected source falls through to the spooler, which now knows the queue.
    EXPECT_TRUE(printers::list_system_printers().contains("spooler_only"));
    // The settings screen's choice never asks the spooler itself.
    EXPECT_TRUE(printers::list_available_printers().isEmpty());
    // Only with no injected source at all does the settings list fall back to the spooler.
    printers::set_system_printer_source({});
    EXPECT_TRUE(printers::list_available_printers().contains("spooler_only"));
}

}  // namespace
