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

    // Returns false when a receiver refused the name (see refuse()).
    bool post(const QString& name);
    // Posts "Quellmarch.Navigate.Today", then `name`, unless the main window
    // refused to go to Today: a sheet holding what the student typed keeps
    // its page, and what `name` asks for would open over that sheet.
    void postNavigateTodayThen(const QString& name);
    // Called by a receiver, while it handles a post, that cannot do what the
    // name asks.
    void refuse();

signals:
    void posted(const QString& name);

private:
    CommandBus() = default;

    bool m_refused = false;
};
