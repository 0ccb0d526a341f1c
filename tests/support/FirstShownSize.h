#pragma once

#include "tests/support/Waiting.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QSize>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <optional>

namespace qmtest {

// Records the size a top-level window named `objectName` has when it first
// shows on screen (its first expose): what a person sees before anything the
// app does after showing it.
class FirstShownSize final : public QObject
{
public:
    explicit FirstShownSize(QString objectName)
        : m_objectName(std::move(objectName))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    std::optional<QSize> size;

    // Whether `window`, once it has shown, keeps the size it first showed
    // at: it does not grow (or shrink) once its layouts have taken every
    // change they had waiting.
    ::testing::AssertionResult keptBy(const QWidget* window)
    {
        if (!QTest::qWaitFor([&] { return size.has_value(); }, qmtest::patientWaitMs))
            return ::testing::AssertionFailure() << "never shown";
        if (QTest::qWaitFor([&] { return window->size() != *size; }, 300)) {
            return ::testing::AssertionFailure()
                << "first shown at " << size->width() << "x" << size->height() << ", settled at "
                << window->width() << "x" << window->height();
        }
        return ::testing::AssertionSuccess();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWindow*>(watched);
        if (!size && window && event->type() == QEvent::Expose && window->isExposed()) {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->objectName() == m_objectName && widget->windowHandle() == window)
                    size = window->size();
            }
        }
        return false;
    }

private:
    QString m_objectName;
};

} // namespace qmtest
