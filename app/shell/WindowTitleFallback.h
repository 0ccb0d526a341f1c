#pragma once

#include <QObject>
#include <QString>

// Gives every window the app shows without a title of its own (an alert, a
// panel) the app's name. The app sets no application display name: Qt would
// add it to every other window's title ("Vantorelle Settings — Vantorelle"),
// and without it an untitled window would be called by the program's
// internal name. Installed on the application object.
class WindowTitleFallback final : public QObject
{
    Q_OBJECT

public:
    explicit WindowTitleFallback(QString title, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_title;
};
