#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

// How activity recorded under several identifiers of one program (its
// window's, its desktop entry's) is told as one program under one name.
// Given by the engine, which asks the desktop; without its answers every
// identifier is a program of its own under the name it was recorded with.
struct ProgramNaming
{
    // The identifier that all of a program's identifiers answer with.
    std::function<QString(const QString&)> program;
    // The name the program goes by now; empty when nothing names it.
    std::function<QString(const QString&)> name;

    QString programOf(const QString& bundleIdentifier) const
    {
        return program && !bundleIdentifier.isEmpty() ? program(bundleIdentifier) : bundleIdentifier;
    }
    QString shownName(const QString& bundleIdentifier, const QString& recordedName) const
    {
        if (!name || bundleIdentifier.isEmpty())
            return recordedName;
        const QString current = name(bundleIdentifier);
        return current.isEmpty() ? recordedName : current;
    }

    // The same answers with each identifier asked once, for one pass over
    // many segments (which meet the same few identifiers again and again).
    ProgramNaming remembered() const
    {
        ProgramNaming once;
        if (program) {
            once.program = [ask = program, known = std::make_shared<QHash<QString, QString>>()](
                               const QString& identifier) {
                auto it = known->constFind(identifier);
                if (it == known->constEnd())
                    it = known->insert(identifier, ask(identifier));
                return *it;
            };
        }
        if (name) {
            once.name = [ask = name, known = std::make_shared<QHash<QString, QString>>()](
                            const QString& identifier) {
                auto it = known->constFind(identifier);
                if (it == known->constEnd())
                    it = known->insert(identifier, ask(identifier));
                return *it;
            };
        }
        return once;
    }
};
