/*
 * Attaches a watcher to a line edit that runs a callback on editingFinished and on focus loss;
 * leaving the field can trigger both, so the callback must bear repeated calls.
 */
#include "app/design/controls/VTEditingEnd.h"

#include <QEvent>
#include <QLineEdit>

namespace {

class EditingEndWatcher final : public QObject
{
public:
    EditingEndWatcher(QLineEdit* field, std::function<void()> ended)
        : QObject(field)
        , m_ended(std::move(ended))
    {
        field->installEventFilter(this);
        connect(field, &QLineEdit::editingFinished, this, [this] { m_ended(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut)
            m_ended();
        // False lets the field handle its focus loss itself.
        return false;
    }

private:
    std::function<void()> m_ended;
};

} // namespace

void vtOnEditingEnd(QLineEdit* field, std::function<void()> ended)
{
    new EditingEndWatcher(field, std::move(ended));
}
