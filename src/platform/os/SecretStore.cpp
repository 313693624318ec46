/*
 * Keeps passwords under string keys, either in the desktop keyring or in a hash in memory, behind
 * one replaceable global store. Each keyring operation first checks availability, then builds a
 * job and waits in a nested event loop until it reports back. Failures come back as return values,
 * with a text for callers that pass a string.
 */
#include "SecretStore.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace os {

namespace {

const char kUnavailable[] = "The desktop's password store is not available.";

// Runs a keychain job to its end; the job deletes itself after finishing.
QKeychain::Error runJob(QKeychain::Job *job, QString *error)
{
    // The job is gone soon after it finishes, so the handler below copies the result out and
    // callers must not touch the job after this function returns.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QEventLoop loop;
    QKeychain::Error result = QKeychain::OtherError;
    QString text;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *j) {
        result = j->error();
        text = j->errorString();
        loop.quit();
    });
    job->start();
    // User input is held back while waiting, but timers and other events still run, so other code
    // can execute before this returns.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // On success the caller's string is left untouched.
    if (error && result != QKeychain::NoError)
        *error = text;
    return result;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(const QString &service) : m_service(service) {}

bool KeychainSecretStore::IsAvailable()
{
    if (!m_available) {
        auto *job = new QKeychain::ReadPasswordJob(m_service);
        job->setKey(QStringLiteral("availability-probe"));
        const QKeychain::Error e = runJob(job, nullptr);
        // "Not found" also proves that the keyring answered. The outcome, good or bad, is kept for
        // the life of this object.
        m_available = e == QKeychain::NoError || e == QKeychain::EntryNotFound;
    }
    return *m_available;
}

bool KeychainSecretStore::SetPassword(const QString &key, const QString &password, QString *error)
{
    if (!IsAvailable()) {
        if (error)
            *error = QString::fromLatin1(kUnavailable);
        return false;
    }
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(password);
    return runJob(job, error) == QKeychain::NoError;
}

std::optional<QString> KeychainSecretStore::GetPassword(const QString &key, QString *error)
{
    if (!IsAvailable()) {
        if (error)
            *error = QString::fromLatin1(kUnavailable);
        return std::nullopt;
    }
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    QString text;
    // Connected before runJob adds its own handler, so the text is copied before the loop is told
    // to quit, while the job still exists.
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [&text](QKeychain::Job *j) { text = static_cast<QKeychain::ReadPasswordJob *>(j)->textData(); });
    if (runJob(job, error) != QKeychain::NoError)
        return std::nullopt;
    return text;
}

bool KeychainSecretStore::DeletePassword(const QString &key, QString *error)
{
    if (!IsAvailable()) {
        if (error)
            *error = QString::fromLatin1(kUnavailable);
        return false;
    }
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    const QKeychain::Error e = runJob(job, error);
    // A missing entry counts as deleted, though error may then hold the keyring's text; go by the
    // return value.
    return e == QKeychain::NoError || e == QKeychain::EntryNotFound;
}

bool MemorySecretStore::SetPassword(const QString &key, const QString &password, QString *error)
{
    if (!m_available) {
        if (error)
            *error = QString::fromLatin1(kUnavailable);
        return false;
    }
    m_values.insert(key, password);
    return true;
}

std::optional<QString> MemorySecretStore::GetPassword(const QString &key, QString *error)
{
    if (!m_available) {
        if (error)
            *error = QString::fromLatin1(kUnavailable);
        return std::nullopt;
    }
    const auto it = m_values.constFind(key);
    // A missing key leaves error untouched; only an unavailable store sets it.
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

bool MemorySecretStore::DeletePassword(const QString &key, QString *error)
{
    if (!m_available) {
        if (error)
            *error = QString::fromLatin1(kUnavailable);
        return false;
    }
    m_values.remove(key);
    return true;
}

namespace {
std::unique_ptr<ISecretStore> &storeSlot()
{
    static std::unique_ptr<ISecretStore> store;
    return store;
}
} // namespace

// The keyring store is made at the first call, unless another one was installed before.
ISecretStore &SecretStore()
{
    auto &s = storeSlot();
    if (!s)
        s = std::make_unique<KeychainSecretStore>();
    return *s;
}

// The previous store is destroyed here, so references obtained from SecretStore() become invalid.
// Passing null makes the next call create a keyring store again.
void SetSecretStore(std::unique_ptr<ISecretStore> store)
{
    storeSlot() = std::move(store);
}

} // namespace os
