#pragma once

#include <QWidget>
#include <functional>

// The start-up failure screen that every window and the panel show when the
// local store could not be opened: the headline, the failure text and Quit,
// which ends the app at once (there is no session to guard).
class StorageUnavailableView final : public QWidget
{
    Q_OBJECT

public:
    StorageUnavailableView(const QString& message, std::function<void()> quit, QWidget* parent = nullptr);

    QString message() const { return m_message; }

    static constexpr int fixedWidth = 340;

private:
    QString m_message;
};
