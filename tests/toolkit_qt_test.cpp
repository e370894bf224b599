// What only Qt can show of the toolkit's promises: what is painted and when, and keys that
// have no virtual-key code. The rest of the contract is tested for every backend alike, in
// contract/.

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "support/warnings.h"
#include "toolkit/qt/native.h"
#include "toolkit/testing.h"
#include "toolkit/toolkit.h"

using toolkit::Application;

namespace {

class TPlainForm : public toolkit::TForm {
public:
    toolkit::TButton* Button = nullptr;
    static const toolkit::TPublished<TPlainForm> Published;
};

const toolkit::TPublished<TPlainForm> TPlainForm::Published{
    "TPlainForm",
    R"(object Plain: TPlainForm
  Left = 100
  Top = 100
  Caption = 'Plain'
  ClientWidth = 235
  ClientHeight = 235
  object Button: TButton
    Left = 10
    Top = 10
    Width = 50
    Height = 50
    Caption = '1'
    TabStop = False
  end
end
)",
    {{"Button", &TPlainForm::Button}},
    {},
};

// Counts the paints that reach a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

class ToolkitQtTest : public QObject {
    Q_OBJECT

    TPlainForm* form_ = nullptr;
    PaintCounter counter_;

    [[nodiscard]] QPushButton* button() const { return toolkit::qt::Widget(*form_->Button); }

private slots:
    void initTestCase() { Application.Initialize(); }

    void init() {
        support::failOnUnexpectedWarnings();
        Application.CreateForm(form_);
        toolkit::testing::ShowMainForm();
        QVERIFY(QTest::qWaitForWindowExposed(toolkit::qt::Widget(*form_)));
        Application.ProcessMessages();
        counter_.paints = 0;
        button()->installEventFilter(&counter_);
    }

    void cleanup() {
        button()->removeEventFilter(&counter_);
        Application.ReleaseForms();
    }

    // A disabled button is repainted grey; one disabled and enabled again before any event is
    // handled, as around a shuffle's move, is not repainted at all.
    void onlyASettledChangeOfEnabledIsPainted() {
        form_->Button->SetEnabled(false);
        form_->Button->SetEnabled(true);
        Application.ProcessMessages();
        Application.ProcessMessages();
        QCOMPARE(counter_.paints, 0);
        form_->Button->SetEnabled(false);
        Application.ProcessMessages();
        Application.ProcessMessages();
        QVERIFY(counter_.paints > 0);
        QVERIFY(!button()->isEnabled());
    }

    void processMessagesHandlesWhatWaits() {
        bool ran = false;
        QObject context;  // a call still waiting when the test ends goes with it
        QMetaObject::invokeMethod(
            &context, [&] { ran = true; }, Qt::QueuedConnection);
        form_->Button->SetLeft(120);
        Application.ProcessMessages();
        QVERIFY(ran);
        QVERIFY(counter_.paints > 0);
        QCOMPARE(button()->pos(), QPoint(120, 10));
    }

    // The real pause paints what changed, without handling any event.
    void sleepPaintsButHandlesNoInput() {
        bool ran = false;
        QObject context;  // a call still waiting when the test ends goes with it
        QMetaObject::invokeMethod(
            &context, [&] { ran = true; }, Qt::QueuedConnection);
        form_->Button->SetLeft(form_->Button->Left() + 5);
        toolkit::Sleep(1);
        QVERIFY(counter_.paints > 0);
        QVERIFY(!ran);
    }

    void aKeyWithoutACodeArrivesAsZero() {
        std::vector<std::uintptr_t> seen;
        Application.OnMessage = [&](toolkit::TMsg& Msg, bool&) { seen.push_back(Msg.wParam); };
        QTest::keyClick(toolkit::qt::Widget(*form_)->windowHandle(), Qt::Key_Launch0);
        QCOMPARE(seen, (std::vector<std::uintptr_t>{0, 0}));
    }
};

QTEST_MAIN(ToolkitQtTest)
#include "toolkit_qt_test.moc"
