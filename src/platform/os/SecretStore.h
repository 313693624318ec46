// Saved passwords live in the desktop's secret store, never in our own files. The interface
// lets the saved-connections code run against an in-memory fake where no keyring exists.
#pragma once
#include <QHash>
#include <QString>
#include <memory>
#include <optional>

namespace os {

class ISecretStore
{
public:
    virtual ~ISecretStore() = default;
    // False when no keyring service answers; callers then do not save passwords.
    virtual bool IsAvailable() = 0;
    // error (when given) receives the keyring's message on failure.
    virtual bool SetPassword(const QString &key, const QString &password, QString *error = nullptr) = 0;
    // nullopt when the key holds no password or the keyring fails.
    virtual std::optional<QString> GetPassword(const QString &key, QString *error = nullptr) = 0;
    // True also when there was nothing to delete.
    virtual bool DeletePassword(const QString &key, QString *error = nullptr) = 0;
};

// The desktop's keyring (Secret Service or KWallet) through QtKeychain, under one service
// name. Never falls back to storing in clear. Calls wait for the keyring in a local event loop.
class KeychainSecretStore : public ISecretStore
{
public:
    explicit KeychainSecretStore(const QString &service = QStringLiteral("Vorn Free 12"));
    bool IsAvailable() override;
    bool SetPassword(const QString &key, const QString &password, QString *error = nullptr) override;
    std::optional<QString> GetPassword(const QString &key, QString *error = nullptr) override;
    bool DeletePassword(const QString &key, QString *error = nullptr) override;

private:
    QString m_service;
    std::optional<bool> m_available;
};

// Keeps passwords in memory for the life of the object; for tests and keyring-less runs.
class MemorySecretStore : public ISecretStore
{
public:
    explicit MemorySecretStore(bool available = true) : m_available(available) {}
    bool IsAvailable() override { return m_available; }
    bool SetPassword(const QString &key, const QString &password, QString *error = nullptr) override;
    std::optional<QString> GetPassword(const QString &key, QString *error = nullptr) override;
    bool DeletePassword(const QString &key, QString *error = nullptr) override;
    int Count() const { return int(m_values.size()); }

private:
    bool m_available;
    QHash<QString, QString> m_values;
};

// The store the program uses; the keyring unless a test installs another one.
ISecretStore &SecretStore();
void SetSecretStore(std::unique_ptr<ISecretStore> store);

} // namespace os
