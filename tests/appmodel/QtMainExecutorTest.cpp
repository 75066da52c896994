// The main executor on Qt's event loop: post order, timers against posts, cancellation and
// hand-back from another thread.
#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "appmodel/QtMainExecutor.hpp"

namespace quorvel::testing {

namespace {

// Runs the loop until `done` is posted or the safety limit passes.
void runUntilQuit(QEventLoop& loop) {
    // A normal quit makes exec return 0, while the time limit exits with 1 and fails the
    // comparison, so a lost job cannot hang the run. The loop is the timer's context object, so
    // the timer's callback is dropped once the loop is gone.
    QTimer::singleShot(5000, &loop, [&loop] { loop.exit(1); });
    QCOMPARE(loop.exec(), 0);
}

}  // namespace

// Qt Test runs the private slots as separate tests. Each makes its own executor and queues work
// first; nothing runs until the test turns the event loop.
class QtMainExecutorTest : public QObject {
    Q_OBJECT

private slots:
    void postsRunInOrderAndTimersAfterTheirDelay() {
        QtMainExecutor executor;
        QVERIFY(executor.isCurrent());
        std::vector<std::string> order;
        QEventLoop loop;
        // Posted first but given the longest delay, so it must run last. That lets it end the loop
        // once the other jobs are done.
        executor.postAfter(0.03, [&] { order.push_back("late"); loop.quit(); });
        executor.postAfter(0.01, [&] { order.push_back("t1"); });
        executor.postAfter(0.01, [&] { order.push_back("t2"); });
        executor.post([&] { order.push_back("p1"); });
        // A delay of zero takes its place in the queue like a plain post, so it runs between p1
        // and p2 and not with the timers.
        executor.postAfter(0, [&] { order.push_back("now"); });
        executor.post([&] {
            order.push_back("p2");
            // A post made inside a running job joins the queue: p3 runs after p2 has returned, yet
            // still ahead of the waiting timers.
            executor.post([&] { order.push_back("p3"); });
        });
        QVERIFY(order.empty());  // nothing runs inline
        runUntilQuit(loop);
        const std::vector<std::string> expected = {"p1", "now", "p2", "p3", "t1", "t2", "late"};
        QCOMPARE(order, expected);
    }

    void cancelledTimerNeverFires() {
        QtMainExecutor executor;
        bool fired = false;
        TimerHandle handle = executor.postAfter(0.01, [&] { fired = true; });
        // A job with no delay can be cancelled too, as long as the loop has not yet reached it.
        TimerHandle now = executor.postAfter(0, [&] { fired = true; });
        QVERIFY(handle.isPending());
        QVERIFY(handle.cancel());
        QVERIFY(now.cancel());
        // Only the first cancel reports success; repeating it returns false.
        QVERIFY(!handle.cancel());
        QEventLoop loop;
        // The loop runs well past the 0.01 delay, so a timer that had survived its cancel would
        // have had time to set the flag.
        executor.postAfter(0.05, [&] { loop.quit(); });
        runUntilQuit(loop);
        QVERIFY(!fired);
        QVERIFY(handle.isCancelled());
    }

    void otherThreadsHandBackToTheLoopThread() {
        QtMainExecutor executor;
        QThread* const mainThread = QThread::currentThread();
        std::atomic<int> onLoopThread{0};
        std::atomic<bool> cancelledRan{false};
        // Starts as true so that the check below passes only if the worker really ran and stored
        // false.
        std::atomic<bool> workerIsCurrent{true};
        QEventLoop loop;
        std::thread worker([&] {
            workerIsCurrent = executor.isCurrent();
            executor.post([&] { if (QThread::currentThread() == mainThread) ++onLoopThread; });
            TimerHandle cancelled = executor.postAfter(0.01, [&] { cancelledRan = true; });
            cancelled.cancel();
            // Its delay is longer than the cancelled timer's, so the loop is still turning when
            // that one would have fired.
            executor.postAfter(0.02, [&] {
                if (QThread::currentThread() == mainThread) ++onLoopThread;
                loop.quit();
            });
        });
        // The worker ends before the loop starts, so its posts have to wait in the executor and
        // cannot depend on the posting thread still being alive.
        worker.join();
        QVERIFY(!workerIsCurrent.load());
        runUntilQuit(loop);
        // One from the plain post and one from the delayed one. A job run on another thread would
        // leave the count short.
        QCOMPARE(onLoopThread.load(), 2);
        QVERIFY(!cancelledRan.load());
    }

    void destroyedExecutorDropsQueuedJobs() {
        bool ran = false;
        {
            QtMainExecutor executor;
            executor.post([&] { ran = true; });
            executor.postAfter(0.001, [&] { ran = true; });
        }
        // Turns the event loop for 30 ms, so a queued call or short timer that outlived the
        // executor would get its chance to run.
        QTest::qWait(30);
        QVERIFY(!ran);
    }

    // A dropped job may hold the last reference to something whose destructor posts again (a
    // preview scheduler ends its waiting requests so): that post is dropped with it, never
    // queued for the context being freed, which corrupted the heap when the application ended.
    void postsMadeWhileDroppingAreDroppedToo() {
        struct Row {
            const char* name;
            bool heldByTimer;  // else by a queued call
            bool postsAfter;   // else a plain post
        };
        const Row rows[] = {
            {"queued call, posts", false, false},
            {"queued call, posts after a delay", false, true},
            {"waiting timer, posts", true, false},
            {"waiting timer, posts after a delay", true, true},
        };
        for (const Row& row : rows) {
            auto executor = std::make_unique<QtMainExecutor>();
            // Watches the payload that the second job would carry. It expires only when both the
            // holder and each copy of that job are gone.
            std::weak_ptr<int> reposted;
            bool ran = false;
            {
                struct PostsWhenDestroyed {
                    QtMainExecutor* executor;
                    bool postsAfter;
                    bool* ran;
                    std::shared_ptr<int> payload = std::make_shared<int>(0);
                    // Runs while the executor is being destroyed, because the dropped job held the
                    // last reference. The job gets its own copies of the payload and the flag
                    // pointer, since this object is about to vanish.
                    ~PostsWhenDestroyed() {
                        auto job = [payload = payload, ran = ran] { *ran = true; };
                        if (postsAfter) executor->postAfter(0.001, job);
                        else executor->post(job);
                    }
                };
                auto holder = std::make_shared<PostsWhenDestroyed>(executor.get(), row.postsAfter, &ran);
                reposted = holder->payload;
                auto job = [holder] {};
                // The delay of 60 far exceeds the test, so the timer is still waiting when the
                // executor is destroyed.
                if (row.heldByTimer) executor->postAfter(60, job);
                else executor->post(job);
            }
            // The local references are gone by now, so a live payload shows that the executor
            // alone still keeps the first job.
            QVERIFY2(!reposted.expired(), row.name);
            executor.reset();
            // An expired payload proves that the job posted from the destructor was freed as well,
            // not merely left unrun.
            QVERIFY2(reposted.expired(), row.name);
            QTest::qWait(10);
            QVERIFY2(!ran, row.name);
        }
    }
};

}  // namespace quorvel::testing

// Supplies a main with a core application but no GUI, which is enough for event loops and timers.
// The moc include after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(quorvel::testing::QtMainExecutorTest)
#include "QtMainExecutorTest.moc"
