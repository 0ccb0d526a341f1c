#pragma once

// The template editor holding the most it can (a break, and a message of one
// line or of two) on a screen with room for it: it must show all of it, its
// opening text included, without scrolling.
#include "app/design/containers/WindowPlacement.h"
#include "app/design/controls/VTButton.h"
#include "app/design/tokens/VTFont.h"
#include "app/templates/view/SessionTemplateEditorView.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace templatetest {

struct EditorFitCase
{
    bool editing;
    QString name;
    QString duration;
    // The message wraps to a second line at the sheet's width.
    bool twoLines;
};

// Creating and changing "Exam revision" beside a template named "Reading":
// a bad duration gives a message of one line, the other template's name one
// of two.
inline std::vector<EditorFitCase> editorFitCases()
{
    return {
        {false, QStringLiteral("Exam"), QStringLiteral("abc"), false},
        {true, QStringLiteral("Exam revision"), QStringLiteral("abc"), false},
        {false, QStringLiteral("Reading"), QStringLiteral("25"), true},
        {true, QStringLiteral("Reading"), QStringLiteral("25"), true},
    };
}

// Turns the break on in the shown `editor`, types the case's values, saves,
// and checks that the sheet, grown for the message, shows all it holds from
// its top and lies within `free`.
inline void fillAndExpectAllShown(
    SessionTemplateEditorView& editor, const EditorFitCase& c, const QRect& free)
{
    const auto find = [&editor]<typename T>(T*, const char* name) {
        T* found = editor.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    };
    auto* includesBreak = find(static_cast<QCheckBox*>(nullptr), "includesBreakSwitch");
    auto* nameField = find(static_cast<QLineEdit*>(nullptr), "nameField");
    auto* subjectField = find(static_cast<QLineEdit*>(nullptr), "subjectField");
    auto* durationField = find(static_cast<QLineEdit*>(nullptr), "durationField");
    auto* save = find(static_cast<VTButton*>(nullptr), "saveButton");
    auto* scroll = find(static_cast<QScrollArea*>(nullptr), "editorScroll");
    auto* sheetScroll = find(static_cast<QScrollArea*>(nullptr), "sheet.scrollArea");
    ASSERT_TRUE(includesBreak && nameField && subjectField && durationField && save && scroll && sheetScroll);
    if (!includesBreak->isChecked())
        includesBreak->click();
    nameField->setText(c.name);
    subjectField->setText(QStringLiteral("Mathematics"));
    durationField->setText(c.duration);
    save->click();
    ASSERT_TRUE(editor.validationMessage());
    auto* message = find(static_cast<QWidget*>(nullptr), "validationMessage");
    ASSERT_TRUE(message);
    // The column's first item: the opening text, under the heading.
    QLayoutItem* first = scroll->widget()->layout() ? scroll->widget()->layout()->itemAt(0) : nullptr;
    const QWidget* intro = first ? first->widget() : nullptr;
    // The column's height at the width it has.
    const auto column = [&] {
        const QWidget* inner = scroll->widget();
        return std::max(inner->minimumSizeHint().height(),
            inner->hasHeightForWidth() ? inner->heightForWidth(scroll->viewport()->width())
                                       : inner->sizeHint().height());
    };
    const auto whole = [&] {
        return message->isVisible() && !scroll->verticalScrollBar()->isVisible()
            && !sheetScroll->verticalScrollBar()->isVisible() && scroll->viewport()->height() >= column();
    };
    // The sheet grows for the message as far as the screen lets it.
    EXPECT_TRUE(qmtest::waitUntil([&] {
        return whole() || editor.height() >= vtLargestOnScreen(&editor).height();
    })) << "the sheet grown for the message, or as tall as the screen allows";
    QApplication::processEvents();
    if (c.twoLines) {
        EXPECT_GE(message->height(), 2 * QFontMetrics(VTFont::system(13)).lineSpacing())
            << "the message wraps to two lines";
    }
    EXPECT_TRUE(whole()) << "viewport " << scroll->viewport()->height() << ", column " << column()
                         << ", sheet " << editor.height() << " of at most "
                         << vtLargestOnScreen(&editor).height();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(intro && intro->mapTo(scroll->viewport(), QPoint(0, 0)).y() >= 0)
        << "the opening text in view";
    EXPECT_TRUE(free.contains(editor.frameGeometry()))
        << "sheet " << editor.frameGeometry().top() << ".." << editor.frameGeometry().bottom();
}

} // namespace templatetest
