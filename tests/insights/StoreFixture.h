/*
 * Builds a throwaway study store for tests: the constructor opens a context on a file inside a
 * temporary folder, addSession() stages a session with one segment through it, and save() writes
 * what is staged. addSession() does not save, so a test that reads the file through another
 * context must call save() first.
 */
#pragma once

#include "app/model/ActivitySegment.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A study store in a temporary folder, filled through the model's own context.
class StoreFixture
{
public:
    StoreFixture()
    {
        EXPECT_TRUE(m_dir.isValid());
        QString error;
        m_context = ModelContext::open(m_dir.filePath(QStringLiteral("Quellmarch.store")), &error);
        EXPECT_TRUE(m_context) << error.toStdString();
    }

    ModelContext& context() { return *m_context; }

    // A completed timer session of `length` seconds with one focused segment
    // over all of it (so it counts), unless told otherwise.
    std::shared_ptr<StudySession> addSession(Date start, double length,
        const QString& subject = QStringLiteral("Maths"), const QString& status = QStringLiteral("completed"))
    {
        StudySession::Fields f;
        f.id = QUuid::createUuid();
        f.subject = subject;
        f.plannedDuration = length;
        f.timingModeStorage = QStringLiteral("timer");
        f.startDate = start;
        f.endDate = start.addingSeconds(length);
        f.statusRawValue = status;
        f.timerDuration = length;
        f.focusedDuration = length;
        f.calculationVersionStorage = 3;
        auto session = m_context->insert(std::make_shared<StudySession>(f));
        ActivitySegment::Fields g;
        g.id = QUuid::createUuid();
        g.startDate = start;
        g.endDate = start.addingSeconds(length);
        g.duration = length;
        g.applicationName = QStringLiteral("Editor");
        g.bundleIdentifier = QStringLiteral("com.example.Editor");
        g.classificationRawValue = QStringLiteral("focused");
        // The segment is not inserted itself; linking it to the session already inserted in the
        // context is what ties it to the store.
        std::make_shared<ActivitySegment>(g)->setSession(session);
        return session;
    }

    void save() { ASSERT_TRUE(m_context->save()) << m_context->lastErrorDescription().toStdString(); }

private:
    // Declared before the context, so it is destroyed after it: the store is closed before its
    // folder is deleted.
    QTemporaryDir m_dir;
    std::unique_ptr<ModelContext> m_context;
};
