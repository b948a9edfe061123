#pragma once

#include "production/boardjob.h"
#include "production/boardname.h"
#include "production/boardoperation.h"
#include "production/jobrecord.h"

#include <functional>

// A board's work as the production runner's board job gives it to a supplied
// operation: the job's own context (it throws once a stop was asked), the
// board's feedback and name, and the job's record. There is nobody to wait
// for a FIFO's reader on a board's thread: the front end gives regular files.
class JobBoardWork final : public BoardWork
{
public:
    JobBoardWork(std::function<DeviceContext &()> context, Feedback &feedback, const BoardJobSetup &setup,
                 JobRecord &record)
        : m_context(std::move(context)), m_feedback(feedback), m_setup(setup), m_record(record)
    {
    }

    DeviceContext &device() override { return m_context(); }
    Feedback &feedback() override { return m_feedback; }
    QString boardName() const override { return m_setup.boardName; }
    QString fileForBoard(const QString &file) const override
    {
        return m_setup.ownFiles ? boardFileName(file, m_setup.boardName) : file;
    }
    std::unique_ptr<FileWait> waitForSave(const QString &) override { return nullptr; }
    void noteImage(const QString &file, const QByteArray &sha256) override
    {
        m_record.file = file;
        m_record.sha256 = sha256;
    }
    void noteRange(const AddressRange &range) override { m_record.range = range; }
    bool declined() const override { return false; } // a board's feedback answers Yes
    QTextStream &out() override { return m_out; }

    // What the operation wrote to out().
    QString results()
    {
        m_out.flush();
        return m_results;
    }

private:
    std::function<DeviceContext &()> m_context;
    Feedback &m_feedback;
    const BoardJobSetup &m_setup;
    JobRecord &m_record;
    QString m_results;
    QTextStream m_out{&m_results};
};
