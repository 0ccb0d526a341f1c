// The keyboard walk itself, over a small window with its faults known: it
// names a Tab stop that shows nothing and a control Tab never reaches, and
// passes the same window once they are mended.
#include "tests/support/keyboard/KeyboardWalk.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A field, a container that takes Tab but draws nothing for it, a switch, and
// a button that Tab passes by.
struct Page
{
    Page()
    {
        auto* layout = new QVBoxLayout(&window);
        field = new QLineEdit;
        field->setObjectName(QStringLiteral("field"));
        layout->addWidget(field);
        container = new QWidget;
        container->setObjectName(QStringLiteral("container"));
        container->setFixedSize(200, 40);
        container->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(container);
        check = new QCheckBox(QStringLiteral("Remember"));
        check->setObjectName(QStringLiteral("check"));
        layout->addWidget(check);
        button = new QPushButton(QStringLiteral("Delete"));
        button->setObjectName(QStringLiteral("button"));
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
        window.resize(320, 240);
    }

    QWidget window;
    QLineEdit* field;
    QWidget* container;
    QCheckBox* check;
    QPushButton* button;
};

} // namespace

// Tab that goes back up the screen is named; round from the last control to
// the first is not.
TEST(KeyboardWalk, namesAStepBackUpTheScreen)
{
    Page page;
    page.container->setFocusPolicy(Qt::NoFocus);
    page.button->setFocusPolicy(Qt::StrongFocus);
    ASSERT_TRUE(qmtest::activate(&page.window));
    // The switch after the button below it.
    QWidget::setTabOrder(page.field, page.button);
    QWidget::setTabOrder(page.button, page.check);
    page.field->setFocus(Qt::TabFocusReason);
    const qmtest::KeyboardWalk faulty = qmtest::walkTabStops(&page.window);
    EXPECT_TRUE(faulty.closedLoop) << faulty.problem.toStdString();
    EXPECT_FALSE(faulty.passed());
    ASSERT_EQ(faulty.upwardSteps.size(), 1) << faulty.report().toStdString();
    EXPECT_TRUE(faulty.upwardSteps.first().startsWith(QStringLiteral("QPushButton button")));
    EXPECT_TRUE(faulty.upwardSteps.first().endsWith(QStringLiteral("\"Remember\"")))
        << faulty.upwardSteps.first().toStdString();

    QWidget::setTabOrder(page.field, page.check);
    QWidget::setTabOrder(page.check, page.button);
    page.check->setFocus(Qt::TabFocusReason);
    const qmtest::KeyboardWalk mended = qmtest::walkTabStops(&page.window);
    EXPECT_TRUE(mended.passed()) << mended.report().toStdString();
    EXPECT_EQ(mended.stops.size(), 3u);
}

TEST(KeyboardWalk, namesAStopThatShowsNothingAndAControlTabNeverReaches)
{
    Page page;
    ASSERT_TRUE(qmtest::activate(&page.window));
    page.field->setFocus(Qt::TabFocusReason);
    const qmtest::KeyboardWalk faulty = qmtest::walkTabStops(&page.window);
    EXPECT_TRUE(faulty.closedLoop) << faulty.problem.toStdString();
    EXPECT_FALSE(faulty.passed());
    ASSERT_EQ(faulty.blankStops.size(), 1) << faulty.report().toStdString();
    EXPECT_TRUE(faulty.blankStops.first().contains(QStringLiteral("container")));
    ASSERT_EQ(faulty.unreachedControls.size(), 1) << faulty.report().toStdString();
    EXPECT_TRUE(faulty.unreachedControls.first().contains(QStringLiteral("button")));

    page.container->setFocusPolicy(Qt::NoFocus);
    page.button->setFocusPolicy(Qt::StrongFocus);
    page.field->setFocus(Qt::TabFocusReason);
    const qmtest::KeyboardWalk mended = qmtest::walkTabStops(&page.window);
    EXPECT_TRUE(mended.passed()) << mended.report().toStdString();
    EXPECT_EQ(mended.stops.size(), 3u);
}

TEST(KeyboardWalk, aFieldThatKeepsTabEndsTheWalk)
{
    Page page;
    page.container->setFocusPolicy(Qt::NoFocus);
    ASSERT_TRUE(qmtest::activate(&page.window));
    page.check->setFocus(Qt::TabFocusReason);
    // The field keeps Tab to itself.
    struct KeepsTab : QObject
    {
        bool eventFilter(QObject*, QEvent* event) override
        {
            return event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab;
        }
    } keeps;
    page.field->installEventFilter(&keeps);
    const qmtest::KeyboardWalk walk = qmtest::walkTabStops(&page.window);
    EXPECT_FALSE(walk.closedLoop);
    EXPECT_TRUE(walk.problem.contains(QStringLiteral("field"))) << walk.problem.toStdString();
    EXPECT_FALSE(walk.passed());
}
