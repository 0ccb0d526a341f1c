#pragma once

#include <QObject>
#include <QString>

// The one process-wide channel through which menu commands and a few buttons
// reach the screen that owns the action. A post carries only a name and is
// delivered synchronously: every receiver has handled it before post()
// returns, so a command that posts two names in a row (Today first) has the
// main window on Today before the second name arrives. Main thread only.
class CommandBus final : public QObject
{
    Q_OBJECT

public:
    static CommandBus& instance();

    void post(const QString& name);
    // Posts "Quellmarch.Navigate.Today", then `name`.
    void postNavigateTodayThen(const QString& name);

signals:
    void posted(const QString& name);

private:
    CommandBus() = default;
};
