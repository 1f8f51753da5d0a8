// The vaults screen driven as a manager would: the cards and their total,
// each card's menu, a transfer, a new vault, a withdrawal refused for want
// of money; pictures in Arabic and English.

#include "ui/treasury/treasury_ui_fixture.h"

#include "ui/vaults/vault_dialogs.h"
#include "ui/vaults/vaults_screen.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>

#include <memory>

namespace {

using namespace treasuryui;

// Fixture for the vaults-screen tests. The `boxes` seam and the `m`, `set_amount`, `row_texts`,
// `main_vault`, `shoot`, `themed` and `in_language` helpers used below all come from ScreenTest.
class VaultsScreenTest : public ScreenTest {
protected:
    // Adds a bank-type vault whose opening balance is given as a decimal string (1000 by default)
    // and returns what `add_vault` returns, which later tests compare with a card's vault uuid.
    static QString bank(const char* opening = "1000") {
        return vaults::add_vault({.name = QStringLiteral("مصرف الجمهورية"),
                                  .vault_type = QStringLiteral("bank"),
                                  .opening_balance = m(opening),
                                  .bank_name = QStringLiteral("JUB")});
    }
    // Separators are skipped, so the menu counts asserted below count only real entries.
    static QStringList menu_texts(QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) out << a->text();
        return out;
    }
};

TEST_F(VaultsScreenTest, CardsTotalAndMenus) {
    const QString b = bank();
    const QString spare = vaults::add_vault({.name = QStringLiteral("Spare")});
    vaults::delete_vault(spare);
    VaultsScreen screen;
    screen.refresh();
    ASSERT_EQ(screen.cards().size(), 2);  // the deactivated one is gone
    // The total equals the bank's 1,000 alone, so the main vault at card 0 holds nothing yet, and
    // the deleted spare adds nothing.
    EXPECT_EQ(screen.total_banner()->text(), "💼  إجمالي الأرصدة: 1,000.000 د.ل");
    EXPECT_EQ(screen.cards()[1]->balance_label()->text(), "1,000.000 د.ل");
    // The bank's opening balance is its one recorded movement, which is why the delete refusal
    // further down names a single movement.
    ASSERT_EQ(screen.movements_table()->rowCount(), 1);
    EXPECT_EQ(row_texts(screen.movements_table(), 0).value(3), "+1,000.000 د.ل");

    // `card_menu` hands back a new menu that the test owns through `unique_ptr`. Card 0 is the
    // main vault and card 1 the bank added above.
    std::unique_ptr<QMenu> main_menu(screen.card_menu(screen.cards()[0]->vault(), &screen));
    std::unique_ptr<QMenu> bank_menu(screen.card_menu(screen.cards()[1]->vault(), &screen));
    EXPECT_EQ(menu_texts(main_menu.get()).size(), 4);  // no delete for the main vault
    EXPECT_EQ(menu_texts(bank_menu.get()).size(), 5);
    EXPECT_EQ(menu_texts(bank_menu.get()).last(), "🗑️ حذف");

    // Deleting a vault that has moved money: asked, then refused by name.
    boxes.answer_yes();
    bank_menu->actions().last()->trigger();
    EXPECT_EQ(boxes.shown(QStringLiteral("alert")).back().message,
              "لا يمكن حذف خزينة بها 1 حركة — أوقفها بدلاً من ذلك");
    // After the refusal both cards remain, and the bank still sits at index 1.
    EXPECT_EQ(screen.cards().size(), 2);
    EXPECT_EQ(b, screen.cards()[1]->vault().uuid);
}

TEST_F(VaultsScreenTest, ATransferFromTheScreen) {
    const QString b = bank("500");
    VaultsScreen screen;
    screen.refresh();

    // The same vault on both sides is refused before anything is sent.
    vault_ui::TransferDialog same(b);
    // Pointing the destination at the source itself must be stopped in the dialog, as the empty
    // transfer list then shows.
    same.destination_box()->setCurrentIndex(same.destination_box()->findData(b));
    set_amount(same.amount_box(), "10");
    same.transfer_button()->click();
    EXPECT_EQ(boxes.shown(QStringLiteral("alert")).back().message, "اختر خزينتين مختلفتين");
    EXPECT_EQ(vaults::list_transfers().size(), 0);

    // The callback must be registered before the menu action fires, because the dialog it fills
    // only exists while that action runs.
    modal::when_shown<vault_ui::TransferDialog>([&](vault_ui::TransferDialog* d) {
        EXPECT_EQ(d->source_box()->currentData().toString(), b);
        EXPECT_NE(d->destination_box()->currentData().toString(), b);
        set_amount(d->amount_box(), "100");
        set_amount(d->fee_box(), "2");
        d->transfer_button()->click();
    });
    std::unique_ptr<QMenu> menu(screen.card_menu(screen.cards()[1]->vault(), &screen));
    menu->actions()[2]->trigger();  // transfer from this vault
    // 500 − 100 sent − 2 fee = 398, so the fee is taken from the source on top of the amount,
    // while the destination receives the plain 100.
    EXPECT_EQ(vaults::get_vault(b)->current_balance, m("398"));
    EXPECT_EQ(boxes.shown(QStringLiteral("info")).back().message,
              "✅  تم التحويل. المصدر: 398.000 د.ل — الوجهة: 100.000 د.ل");
    screen.tabs()->setCurrentIndex(1);
    ASSERT_EQ(screen.transfers_table()->rowCount(), 1);
    const QStringList row = row_texts(screen.transfers_table(), 0);
    // In the transfers table, column 2 holds the amount and column 3 the fee.
    EXPECT_EQ(row.value(2), "100.000 د.ل");
    EXPECT_EQ(row.value(3), "2.000 د.ل");
    // 398 + 100 = 498: the 2 fee leaves the combined balance altogether.
    EXPECT_EQ(screen.total_banner()->text(), "💼  إجمالي الأرصدة: 498.000 د.ل");
}

TEST_F(VaultsScreenTest, AddingAVaultAndAWithdrawalTooLarge) {
    VaultsScreen screen;
    screen.refresh();
    // A dialog with no name typed is refused on save before anything is added.
    vault_ui::AddVaultDialog nameless;
    nameless.save_button()->click();
    EXPECT_EQ(boxes.shown(QStringLiteral("alert")).back().message, "أدخل اسم الخزينة");

    modal::when_shown<vault_ui::AddVaultDialog>([&](vault_ui::AddVaultDialog* d) {
        d->name_edit()->setText(QStringLiteral("محفظة"));
        // Choosing the "mobile" type is what gives the new vault the phone icon checked below.
        d->type_box()->setCurrentIndex(d->type_box()->findData(QStringLiteral("mobile")));
        set_amount(d->opening_box(), "40");
        d->save_button()->click();
    });
    // The dialog opens from the screen's add button, and after saving the new vault shows up as
    // the second card.
    screen.add_button()->click();
    ASSERT_EQ(screen.cards().size(), 2);
    const vaults::Vault wallet = screen.cards()[1]->vault();
    EXPECT_EQ(wallet.icon, "📱");
    EXPECT_EQ(wallet.current_balance, m("40"));

    // Shown directly so that `isVisible` can prove a refused amount leaves the dialog open for
    // correction.
    vault_ui::MovementDialog out(wallet, false);
    out.show();
    // 40.001 exceeds the 40.000 balance by one thousandth, the three-decimal precision the
    // formatted amounts use, and that is enough to be refused.
    set_amount(out.amount_box(), "40.001");
    out.confirm_button()->click();
    EXPECT_EQ(boxes.shown(QStringLiteral("alert")).back().message,
              "رصيد الخزينة غير كافٍ\nالرصيد: 40.000 د.ل  |  المطلوب: 40.001 د.ل");
    EXPECT_TRUE(out.isVisible());
    // Withdrawing exactly the balance is allowed and leaves it at zero, that is, a default
    // `Money`.
    set_amount(out.amount_box(), "40");
    out.confirm_button()->click();
    EXPECT_EQ(boxes.shown(QStringLiteral("info")).back().message, "✅  الرصيد الجديد: 0.000 د.ل");
    EXPECT_EQ(vaults::get_vault(wallet.uuid)->current_balance, Money());
}

TEST_F(VaultsScreenTest, PicturesInArabicAndEnglish) {
    themed();
    const QString b = bank("12500.750");
    const QString card = vaults::add_vault({.name = QStringLiteral("Card settlement"),
                                            .vault_type = QStringLiteral("card"),
                                            .color = QStringLiteral("#7C3AED")});
    // A deposit, a transfer with a fee, and a withdrawal give the screenshots both movements and
    // transfers to show.
    vaults::deposit(main_vault(), m("3200"), {.description = QStringLiteral("إيداع اليوم")});
    vaults::transfer(b, card, m("250"), QStringLiteral("تسوية"), m("1.5"));
    vaults::withdraw(main_vault(), m("120.250"));
    for (const char* language : {"ar", "en"}) {
        in_language(language);
        // The suffix (`_ar`, `_en`) keeps each language's pictures under separate names.
        const QString suffix = QStringLiteral("_") + QString::fromLatin1(language);
        VaultsScreen screen;
        screen.refresh();
        shoot(screen, QStringLiteral("vaults_screen") + suffix, QSize(1200, 820));
        vault_ui::TransferDialog transfer(b);
        set_amount(transfer.amount_box(), "100");
        shoot(transfer, QStringLiteral("vaults_transfer") + suffix);
        // Given an existing vault, `AddVaultDialog` is photographed here under the name "edit".
        vault_ui::AddVaultDialog edit(vaults::get_vault(b));
        shoot(edit, QStringLiteral("vaults_edit") + suffix);
    }
}

}  // namespace
