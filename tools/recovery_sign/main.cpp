// davo-recovery-sign: makes one-day password-recovery codes for a shop's
// computer. The private key stays with the vendor; the program carries only
// the public key printed by "keygen" (the DAVO_RECOVERY_PUBLIC_KEY build setting).
//
//   davo-recovery-sign keygen vendor.pem
//   davo-recovery-sign public-key vendor.pem
//   davo-recovery-sign sign vendor.pem 3F9A-12BC-0D4E-77A1 [2025-01-31]

#include "core/recovery/recovery_code.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <stdexcept>

namespace {

// Wrong usage exits with 2, which keeps it apart from the 1 that main returns for a failed
// command.
int usage() {
    std::fputs(
        "usage:\n"
        "  davo-recovery-sign keygen PRIVATE_KEY_FILE\n"
        "      writes a new private key (never over an existing file) and prints\n"
        "      the public key for the build setting DAVO_RECOVERY_PUBLIC_KEY\n"
        "  davo-recovery-sign public-key PRIVATE_KEY_FILE\n"
        "      prints the public key of a private key\n"
        "  davo-recovery-sign sign PRIVATE_KEY_FILE DEVICE_ID [YYYY-MM-DD]\n"
        "      prints the recovery code for that device and day (default: today)\n",
        stderr);
    return 2;
}

QByteArray read_key(const QString& path) {
    QFile f(path);
    // The error is thrown up to main, which prints it and returns 1.
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

void print_line(const QByteArray& text) {
    // fputs stops at the first NUL byte. The hex keys and the Latin-1 codes printed here contain
    // none.
    std::fputs(text.constData(), stdout);
    std::fputc('\n', stdout);
}

// The key pair is made before the file is opened. NewOnly makes the open fail if the file already
// exists, so an issued key is never overwritten.
int keygen(const QString& path) {
    const recovery::KeyPair pair = recovery::generate_key_pair();
    QFile f(path);
    // Readable by its owner only, and never replacing a key already issued.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw std::runtime_error("cannot create " + path.toStdString() +
                                 " (it must not exist yet)");
    // Any write that falls short of the whole PEM, or a failed flush, is reported as an error.
    if (f.write(pair.private_pem) != pair.private_pem.size() || !f.flush())
        throw std::runtime_error("cannot write " + path.toStdString());
    // The public key is printed as hex, the form the build setting takes.
    print_line(pair.public_key.toHex());
    return 0;
}

// An empty date means today by the local clock. Anything else must be an ISO date, and an invalid
// one throws before the key is read.
int sign(const QString& key_path, const QString& device_id, const QString& date_text) {
    QDate day = QDate::currentDate();
    if (!date_text.isEmpty()) {
        day = QDate::fromString(date_text, Qt::ISODate);
        if (!day.isValid()) throw std::runtime_error("the date must be YYYY-MM-DD");
    }
    print_line(recovery::sign_code(read_key(key_path), device_id, day).toLatin1());
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Skips the program name, so args[0] is the command.
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return usage();
    const QString command = args.first();
    try {
        // Each command needs its exact argument count. A wrong count falls through to usage, not
        // to an exception.
        if (command == QLatin1String("keygen") && args.size() == 2) return keygen(args[1]);
        if (command == QLatin1String("public-key") && args.size() == 2) {
            print_line(recovery::public_key_of(read_key(args[1])).toHex());
            return 0;
        }
        if (command == QLatin1String("sign") && (args.size() == 3 || args.size() == 4))
            return sign(args[1], args[2], args.size() == 4 ? args[3] : QString());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "davo-recovery-sign: %s\n", e.what());
        return 1;
    }
    return usage();
}
