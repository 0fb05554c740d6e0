// The public class: each operation forwarded to the connection, with the
// reads that look whether the path still names the open file.

#include "store/extension_database.h"

#include "store/database_file.h"
#include "store/database_impl.h"

namespace kavrun {

// The Impl is built once here and never replaced, so every forwarding method below dereferences
// impl_ without a check; the options, busy timeout and file check interval included, go to the
// Impl unchanged.
ExtensionDatabase::ExtensionDatabase(StoreOptions options)
    : impl_(std::make_unique<Impl>(options)) {}
// Defaulted out of line, where database_impl.h makes Impl a complete type, so the unique_ptr can
// destroy it.
ExtensionDatabase::~ExtensionDatabase() = default;

bool ExtensionDatabase::Open(const std::filesystem::path& path) {
    return impl_->openByCaller(path);
}
bool ExtensionDatabase::Create(const std::filesystem::path& path,
                               const std::vector<FieldDescriptor>& fields) {
    // Create and CreateIfMissing share one path in the Impl and differ only in the ExistingFile
    // choice passed here, Replace against Keep.
    return impl_->create(path, fields, store::ExistingFile::Replace);
}
bool ExtensionDatabase::CreateIfMissing(const std::filesystem::path& path,
                                        const std::vector<FieldDescriptor>& fields) {
    return impl_->create(path, fields, store::ExistingFile::Keep);
}
bool ExtensionDatabase::CreateIndex(const Text& indexName, int flags, const Text& fieldName) {
    return impl_->createIndex(indexName, flags, fieldName);
}
void ExtensionDatabase::Close() {
    impl_->closeByCaller();
}
bool ExtensionDatabase::PurgeDeleted() {
    return impl_->purgeDeleted();
}
long long ExtensionDatabase::RecordCount() {
    // Each read of the whole table first lets followPath reopen whatever file the path names now,
    // so the count is of that file and not of one a sync tool or a restore replaced.
    impl_->followPath(false);
    return impl_->recordCount();
}
long long ExtensionDatabase::RecordNumber() {
    // Cursor queries such as this one, IsBeforeFirst, IsAfterLast and ReadField do not call
    // followPath here, so they answer for the file the cursor was placed on.
    return impl_->recordNumber();
}
bool ExtensionDatabase::GoTo(long long number) {
    // To the first record is where a lookup starts: the lookup looks.
    if (number > 1) {
        impl_->followPath(false);
    }
    return impl_->goTo(number);
}
bool ExtensionDatabase::IsBeforeFirst() {
    return impl_->isBeforeFirst();
}
bool ExtensionDatabase::IsAfterLast() {
    return impl_->isAfterLast();
}
bool ExtensionDatabase::FindByIndex(const Text& text) {
    impl_->followPath(false);
    return impl_->findByIndex(text);
}
Text ExtensionDatabase::ReadField(int field) {
    return impl_->readField(field);
}
bool ExtensionDatabase::WriteField(int field, const Text& value) {
    // Changes such as this one, AppendRecord, MarkDeleted and WriteBothFields are forwarded
    // without a followPath call in this class.
    return impl_->writeField(field, value);
}
bool ExtensionDatabase::AppendRecord(const Text& extension, const Text& annotation) {
    return impl_->appendRecord(extension, annotation);
}
bool ExtensionDatabase::MarkDeleted() {
    return impl_->markDeleted();
}
bool ExtensionDatabase::RemoveAll() {
    return impl_->removeAll();
}
bool ExtensionDatabase::RebuildIndex() {
    return impl_->rebuildIndex();
}
StoreProblem ExtensionDatabase::LastProblem() const {
    return impl_->lastProblem();
}
void ExtensionDatabase::PrepareRecordNumbers() {
    impl_->followPath(false);
    // followPath runs first so the catch-up with other copies' commits is done on the file now at
    // the path.
    impl_->prepareRecordNumbers();
}
bool ExtensionDatabase::HasMarkedRecords() {
    impl_->followPath(false);
    return impl_->hasMarked();
}
bool ExtensionDatabase::ReadRecords(long long first, long long last, const RecordVisitor& visit) {
    impl_->followPath(false);
    return impl_->readRecords(first, last, visit);
}
bool ExtensionDatabase::ReadSummaries(const SummaryVisitor& visit, long long* stamp) {
    impl_->followPath(false);
    // stamp goes through unchanged; the default null asks for no stamp.
    return impl_->readSummaries(visit, stamp);
}
std::optional<long long> ExtensionDatabase::ChangeStamp() {
    impl_->followPath(false);
    return impl_->changeStamp();
}
std::optional<RecordTexts> ExtensionDatabase::ReadTextsOf(RecordId id) {
    return impl_->readTextsOf(id);
}
bool ExtensionDatabase::ReadIdentifiedRecords(const IdentifiedVisitor& visit) {
    impl_->followPath(false);
    return impl_->readIdentifiedRecords(visit);
}
ExtensionDatabase::RecordChanges ExtensionDatabase::TakeRecordChanges() {
    // No followPath: the changes taken are those this connection recorded, whatever file the path
    // names now.
    return impl_->takeRecordChanges();
}
long long ExtensionDatabase::OtherConnectionsVersion() {
    impl_->followPath(false);
    return impl_->otherConnectionsVersion();
}
bool ExtensionDatabase::WriteBothFields(const Text& extension, const Text& annotation) {
    return impl_->writeBothFields(extension, annotation);
}
long long ExtensionDatabase::NumberOfKey(const Text& extension, bool exceptCurrent) {
    impl_->followPath(false);
    return impl_->numberOfKey(extension, exceptCurrent);
}
bool ExtensionDatabase::ApplyMerge(std::span<const RecordId> removals,
                                   std::span<const NewRecord> additions) {
    // For the stamp check to apply, ExpectStampAtNextMerge must be called before this, and
    // MergeFoundChanges read after it tells a stale merge from another failure.
    return impl_->applyMerge(removals, additions);
}
void ExtensionDatabase::ExpectStampAtNextMerge(long long stamp) {
    impl_->expectStampAtNextMerge(stamp);
}
bool ExtensionDatabase::MergeFoundChanges() const {
    return impl_->mergeFoundChanges();
}
bool ExtensionDatabase::BeginBatch() {
    return impl_->beginBatch();
}
bool ExtensionDatabase::EndBatch(bool commit) {
    // Pairs with BeginBatch; false rolls back every change made since it.
    return impl_->endBatch(commit);
}
bool ExtensionDatabase::IsOpen() const {
    return impl_->isOpen();
}
std::filesystem::path ExtensionDatabase::IndexPath(const Text& indexName) const {
    return impl_->indexPath(indexName);
}

bool KeepDatabaseFileAside(const std::filesystem::path& file, const std::filesystem::path& kept) {
    // Needs no ExtensionDatabase or open connection: it takes paths only and hands them to
    // MoveDatabaseFile.
    return store::MoveDatabaseFile(file, kept);
}

}  // namespace kavrun
