// The RFC client against the SAP system stand-in: connect string, logon, table reads,
// structures, remote runs, and every way a call fails.
#include <gtest/gtest.h>

#include <cstring>

#include "common/log.h"
#include "common/translate.h"
#include "rfc_test_support.h"
#include "support/test_folders.h"
#include "vondel/configurator/rfc_client.h"
#include "vondel/configurator/sap_table.h"

testsupport::TestFolders g_folders("rfc");

namespace {

using rfctest::SapSystemTest;
using rfctest::ScriptedBoxes;

const char* Text(int module, int id) { return TheTranslator().GetText(module, id, false); }

TEST(ConnectString, RouterAndLoadBalancing) {
  struct Case {
    int loadBalancing;
    const char* router;
    const char* routerAfter;
    const char* expected;
  } cases[] = {
      {1, "R1", "R1/",
       "TYPE=B CLIENT=100 USER=DEMO PASSWD=pw GROUP=PUBLIC MSHOST=ms R3NAME=R1/QSM RETRIES=2 TRACE=0 ABAP_DEBUG=0"},
      {1, "/H/r/", "/H/r/",
       "TYPE=B CLIENT=100 USER=DEMO PASSWD=pw GROUP=PUBLIC MSHOST=ms R3NAME=/H/r/QSM RETRIES=2 TRACE=0 ABAP_DEBUG=0"},
      {1, "", "", "TYPE=B CLIENT=100 USER=DEMO PASSWD=pw GROUP=PUBLIC MSHOST=ms R3NAME=QSM RETRIES=2 TRACE=0 ABAP_DEBUG=0"},
      {0, "R1", "R1", "TYPE=A CLIENT=100 USER=DEMO PASSWD=pw ASHOST=sapsim SYSNR=07 RETRIES=2 TRACE=0 ABAP_DEBUG=0"},
  };
  for (const Case& c : cases) {
    RfcConnectionRecord r;
    r.loadBalancing = c.loadBalancing;
    r.SetClient("  100");
    r.SetUser("\tDEMO");
    r.SetPassword(" pw");
    r.SetHost(" sapsim");
    r.SetSystemNumber(7);
    r.SetGroup("PUBLIC");
    r.SetMessageServer("ms");
    r.SetSystemName("QSM");
    r.SetRouterString(c.router);
    EXPECT_EQ(BuildConnectString(r), c.expected) << c.router;
    EXPECT_EQ(r.connectString, c.expected);
    EXPECT_EQ(r.routerString, c.routerAfter);
    EXPECT_EQ(r.client, "100");  // leading white space removed in the record
    EXPECT_EQ(r.password, "pw");
  }
}

// A blank or "=" inside a value would add a connect parameter of the user's choosing.
TEST(ConnectString, ValuesThatWouldAddParametersAreRefusedByField) {
  struct Case {
    const char* field;
    void (*set)(RfcConnectionRecord&);
  } cases[] = {
      {"\"User\"", [](RfcConnectionRecord& r) { r.SetUser("DEMO ASHOST=evil"); }},
      {"\"Password\"", [](RfcConnectionRecord& r) { r.SetPassword("secret TRACE=3"); }},
      {"\"Client\"", [](RfcConnectionRecord& r) { r.SetClient("100=1"); }},
      {"\"Hostname\"", [](RfcConnectionRecord& r) { r.SetHost("sapsim\nSYSNR=01"); }},
  };
  for (const Case& c : cases) {
    ScriptedBoxes boxes;  // none: the caller's failure box shows the reason
    RfcConnectionRecord r;
    r.SetClient("100");
    r.SetUser("DEMO");
    r.SetPassword("pw");
    r.SetHost("sapsim");
    c.set(r);
    EXPECT_EQ(BuildConnectString(r), "");
    EXPECT_NE(r.GetLastErrorText().find(c.field), std::string::npos) << r.GetLastErrorText();
    EXPECT_EQ(r.GetLastErrorText().find("secret"), std::string::npos);
    EXPECT_EQ(r.GetLastErrorText().find("evil"), std::string::npos);
  }
}

TEST(ConnectString, ParameterNamesHaveTheirFixedLengths) {
  // The client hands each name with a fixed length; a text of another length would be read past.
  const std::pair<int, size_t> names[] = {{7, 11}, {8, 4},  {9, 12}, {10, 7}, {12, 6},  {18, 10}, {19, 8},
                                          {20, 6}, {21, 7}, {22, 11}, {23, 13}, {24, 17}, {25, 7},  {31, 10},
                                          {32, 8}, {33, 6}, {34, 7}, {35, 11}, {36, 13}, {37, 17}, {38, 7},
                                          {42, 7}, {43, 9}, {44, 6}};
  for (auto [id, length] : names) EXPECT_EQ(std::strlen(TheTranslator().GetText(1, id, true)), length) << "1/" << id;
  EXPECT_EQ(std::strlen(TheTranslator().GetText(1, 71, true)), 11u);
  EXPECT_EQ(std::strlen(TheTranslator().GetText(1, 72, true)), 14u);
  EXPECT_EQ(std::strlen(TheTranslator().GetText(1, 74, true)), 16u);
  EXPECT_EQ(std::strlen(TheTranslator().GetText(1, 75, true)), 8u);
}

TEST_F(SapSystemTest, LogonAcceptedAndRefusedWithoutEchoingThePassword) {
  EXPECT_TRUE(TestSapConnection(record_));
  EXPECT_EQ(record_.GetLastErrorText(), "");

  RfcConnectionRecord wrong = Logon();
  wrong.SetPassword("guess-123");
  EXPECT_FALSE(TestSapConnection(wrong));
  EXPECT_NE(wrong.GetLastErrorText().find("Name or password is incorrect"), std::string::npos);

  RfcConnectionRecord elsewhere = Logon();
  elsewhere.SetHost("otherhost");
  EXPECT_FALSE(TestSapConnection(elsewhere));
  EXPECT_NE(elsewhere.GetLastErrorText().find("not reached"), std::string::npos);

  const std::string journal = Journal();
  EXPECT_EQ(journal.find("demo1234"), std::string::npos);
  EXPECT_EQ(journal.find("guess-123"), std::string::npos);
  EXPECT_NE(journal.find("call RFC_PING"), std::string::npos);
}

// Every log line the client writes, at the most verbose level, leaves the password out.
TEST_F(SapSystemTest, ThePasswordNeverReachesTheLog) {
  const std::string log = (dir_ / "rfc.log").string();
  WritePrivateProfileStringA("RfcLog", "LogEnabled", "99", "barcode.ini");
  WritePrivateProfileStringA("RfcLog", "LogFile", log.c_str(), "barcode.ini");
  InitLogFile("barcode.ini", "RfcLog");
  RfcConnectionRecord wrong = Logon();
  wrong.SetPassword("secret-pw-1");
  EXPECT_FALSE(TestSapConnection(wrong));
  RfcConnectionRecord blank = Logon();
  blank.SetPassword("secret pw=2");
  {
    ScriptedBoxes none;  // the refusal is the caller's to show
    EXPECT_FALSE(TestSapConnection(blank));
  }
  RfcConnectionRecord right = Logon();
  right.SetPassword("demo1234");
  std::vector<std::string> names, descriptions;
  EXPECT_TRUE(ReadDeviceTypeList(right, names, descriptions));
  CloseLogFile();
  const std::string text = rfctest::ReadFile(log);
  EXPECT_NE(text.find("Name or password is incorrect"), std::string::npos);
  EXPECT_NE(text.find("ZQDEMO"), std::string::npos);  // the data lines are there
  for (const char* secret : {"secret", "demo1234"}) EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

TEST_F(SapSystemTest, StructureIsReadOnceAndKeptAcrossChanges) {
  SapTableStructure s;
  ASSERT_TRUE(ReadSapTableStructure(record_, "ZBCPCTRL", s));
  ASSERT_TRUE(s.loaded);
  EXPECT_EQ(s.tableName, "ZBCPCTRL");
  EXPECT_EQ(s.highestPosition, 5);
  EXPECT_EQ(s.GetLineLength(), 8 + 10 + 1 + 1 + 79);
  EXPECT_EQ(s.FieldIndex("PCVALUE"), 4);
  EXPECT_EQ(s.offsets[4], 20);
  // The SAP side changes; the program keeps the structure it read first and asks nothing.
  AddToSystem("field\tZBCPCTRL\tEXTRA\tC\t5\t0\n");
  ASSERT_TRUE(ReadSapTableStructure(record_, "ZBCPCTRL", s));
  EXPECT_EQ(s.highestPosition, 5);
  size_t reads = 0;
  for (size_t at = 0; (at = Journal().find("fields of ZBCPCTRL", at)) != std::string::npos; ++at) ++reads;
  EXPECT_EQ(reads, 1u);
}

TEST_F(SapSystemTest, StructureOfUnknownTableStaysEmptyAndDamagedMetadataIsRefused) {
  SapTableStructure missing;
  EXPECT_TRUE(ReadSapTableStructure(record_, "NOSUCHTAB", missing));
  EXPECT_FALSE(missing.loaded);

  Faults("Z_BC_TABLE_FIELDS=bad-metadata");
  SapTableStructure damaged;
  EXPECT_FALSE(ReadSapTableStructure(record_, "ZBCPCTRL", damaged));
  EXPECT_FALSE(damaged.loaded);
  EXPECT_TRUE(damaged.names.empty());
  EXPECT_NE(record_.GetLastErrorText().find("ZBCPCTRL"), std::string::npos);
}

// A data file describing fields beyond any table line is not understood; the system is not
// reached instead of serving sizes that overflow.
TEST_F(SapSystemTest, DataFileWithOversizedFieldsIsRefused) {
  for (const char* lines : {"field\tZHUGE\tA\tC\t999999999\t0\nfield\tZHUGE\tB\tC\t999999999\t0\n"
                            "field\tZHUGE\tC\tC\t999999999\t0\n",
                            "field\tZHUGE\tA\tP\t8\t999999\n", "field\tZHUGE\tA\tC\t4\t0\t99999999\t1\n"}) {
    SCOPED_TRACE(lines);
    const std::string before = rfctest::ReadFile(data_);
    AddToSystem(std::string("table\tZHUGE\n") + lines);
    SapTableStructure structure;
    EXPECT_FALSE(ReadSapTableStructure(record_, "ZHUGE", structure));
    EXPECT_NE(record_.GetLastErrorText().find("line not understood"), std::string::npos) << record_.GetLastErrorText();
    std::ofstream(data_, std::ios::binary | std::ios::trunc) << before;
  }
}

TEST_F(SapSystemTest, GenericTableKeysRowsAndFields) {
  CSAPGenericTable table;
  EXPECT_FALSE(table.MatchesKeys());
  ASSERT_TRUE(table.Read(record_, "ZBCPCTRL", "ZQDEMO"));
  EXPECT_EQ(table.GetRowCount(), 5);  // ZQSHELF's rows are not selected
  EXPECT_TRUE(table.MatchesKeys("ZQDEMO"));
  EXPECT_TRUE(table.MatchesKeys("ZQDEMO", "anything"));
  EXPECT_FALSE(table.MatchesKeys("ZQSHELF"));
  EXPECT_FALSE(table.MatchesKeys(""));

  const int row = table.FindRow("ZQDEMO", "SBP09");
  ASSERT_EQ(row, 4);
  char value[80] = {};
  ASSERT_TRUE(table.GetFieldByName(row, "PCVALUE", value, sizeof value));
  EXPECT_EQ(std::string(value).substr(0, 8), "b%C=39,B");
  EXPECT_EQ(table.FindRow("ZQDEMO", "NONE"), -1);
  EXPECT_EQ(table.FindRow("ZQSHELF", "SBP02"), -1);
  char untouched[8] = "keep";
  EXPECT_FALSE(table.GetFieldByName(row, "NOFIELD", untouched, sizeof untouched));
  EXPECT_FALSE(table.GetFieldByName(99, "PCVALUE", untouched, sizeof untouched));
  EXPECT_STREQ(untouched, "keep");

  // Two keys: the image carries both fields with "*" after the second.
  ASSERT_TRUE(table.Read(record_, "ZBCPCTRL", "ZQSHELF", "SBS01"));
  EXPECT_EQ(table.GetRowCount(), 1);
  EXPECT_NE(Journal().find("mask 'ZQSHELF SBS01     *'"), std::string::npos);

  // Read without keys: matches any keys once loaded; packed fields come back as text.
  CSAPGenericTable definitions;
  ASSERT_TRUE(definitions.Read(record_, "ZBCDEF"));
  EXPECT_EQ(definitions.GetRowCount(), 4);
  EXPECT_TRUE(definitions.MatchesKeys("X", "Y"));
  char number[10] = {};
  ASSERT_TRUE(definitions.GetFieldByName(1, "MINCHARS", number, sizeof number));
  EXPECT_STREQ(number, "12");

  // No row for the key: the reader's "not found" is an empty table, not a failure.
  ASSERT_TRUE(table.Read(record_, "ZBCPCTRL", "ZNONE"));
  EXPECT_EQ(table.GetRowCount(), 0);
  EXPECT_NE(Journal().find("exception NOT_FOUND"), std::string::npos);
  EXPECT_FALSE(table.Read(record_, "NOSUCHTAB", "ZQDEMO"));
}

TEST_F(SapSystemTest, MaximumRowsAndTruncatedText) {
  const RfcEntries rfc = BoundRfcEntries();
  RfcTableHandle rows = rfc.createTable("ZBCPCTRL", 99, 0, 0);
  ASSERT_TRUE(ReadSapTable(record_, "ZBCPCTRL", nullptr, nullptr, nullptr, 3, rows));
  EXPECT_EQ(rfc.getLineCount(rows), 3);
  rfc.deleteTable(rows);

  // Device types: 4 rows of "name + description" without trailing blanks.
  char buffer[200];
  int size = sizeof buffer, count = -1;
  bool truncated = true;
  ASSERT_TRUE(ReadDeviceTypeTableText(record_, nullptr, nullptr, nullptr, 99, &count, &truncated, buffer, &size));
  EXPECT_EQ(count, 4);
  EXPECT_FALSE(truncated);
  EXPECT_EQ(std::string(buffer, 8 + 34 + 1), "SWIN    Windows printing through SAPSprint\n");
  // Room for one line only: the copy stops at the first line that does not fit.
  size = 70;
  ASSERT_TRUE(ReadDeviceTypeTableText(record_, nullptr, nullptr, nullptr, 99, &count, &truncated, buffer, &size));
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(truncated);
  EXPECT_EQ(size, 43);
}

TEST_F(SapSystemTest, DeviceTypeListAndAttributes) {
  AddToSystem("row\tTSP0A\t\tno name\nrow\tTSP0A\tZQDEMO2\tsecond demo\n");
  std::vector<std::string> names, descriptions;
  ASSERT_TRUE(ReadDeviceTypeList(record_, names, descriptions));
  EXPECT_EQ(names, (std::vector<std::string>{"SWIN", "ZQDEMO", "SAPWIN", "ZQSHELF", "ZQDEMO2"}));
  EXPECT_EQ(descriptions[1], "Quellor demo label printer");

  SapResultColumns columns;
  ASSERT_TRUE(ReadDeviceTypeAttributes(record_, "ZQDEMO", columns));
  ASSERT_EQ(columns.count, 4);  // not ZQDEMO2's
  EXPECT_EQ(columns.columns[1][0], "BASE_TYPE");
  EXPECT_EQ(columns.columns[2][2], "EXTERNAL");
  ASSERT_TRUE(ReadDeviceTypeAttributes(record_, "ZQ", columns));
  EXPECT_EQ(columns.count, 0);
}

TEST_F(SapSystemTest, RemoteRunCopiesOutputLines) {
  char output[100];
  int size = sizeof output;
  const char* program = "REPORT ZT.\r\n\r\n\nWRITE / 'first'.\nWRITE / 'second line'.\n";
  ASSERT_EQ(RunRemoteProgram(record_, program, output, &size), kRemoteRunOk);
  EXPECT_EQ(std::string(output, static_cast<size_t>(size)), "first\nsecond line\n");
  EXPECT_EQ(JournaledProgramLines(),
            (std::vector<std::string>{"REPORT ZT.", "WRITE / 'first'.", "WRITE / 'second line'."}));

  // A full buffer drops the rest; the size says what was written.
  char small[10];
  size = sizeof small;
  ASSERT_EQ(RunRemoteProgram(record_, program, small, &size), kRemoteRunOk);
  EXPECT_EQ(size, 9);
  EXPECT_EQ(std::string(small, 9), "first\nse\n");
}

TEST_F(SapSystemTest, RemoteRunFailures) {
  char output[200];
  int size = sizeof output;
  // A line wider than the program table is refused before anything is sent.
  const std::string wide = "REPORT ZT.\nWRITE / '" + std::string(70, 'x') + "'.\n";
  EXPECT_EQ(RunRemoteProgram(record_, wide.c_str(), output, &size), kRemoteRunFailed);
  EXPECT_EQ(Journal().find("program"), std::string::npos);

  size = sizeof output;
  EXPECT_EQ(RunRemoteProgram(record_, "REPORT ZT.\nDELETE FROM T000.\n", output, &size), kRemoteRunFailed);
  EXPECT_EQ(record_.GetLastErrorText(), "Syntax error in line 2");

  Faults("RFC_ABAP_INSTALL_AND_RUN=exception");
  size = sizeof output;
  EXPECT_EQ(RunRemoteProgram(record_, "REPORT ZT.\n", output, &size), kRemoteRunFailed);
  EXPECT_EQ(std::string(output, static_cast<size_t>(size)), "RFC exception: SYSTEM_FAILURE");
}

// A statement that fails stops the program after its failure line, and the system keeps its
// tables as they were before the run.
TEST_F(SapSystemTest, FailedProgramLeavesTheSystemUnchanged) {
  const std::string before = rfctest::ReadFile(data_);
  const std::string program =
      "REPORT ZT.\nINCLUDE ZQBCFORM.\nWRITE / 'one'.\nWRITE / 'two'.\n"
      "END-OF-SELECTION.\nPERFORM REPORT_RESULT.\nSTART-OF-SELECTION.\n"
      "PERFORM DT_SELECT USING 'ZQDEMO'.\n"
      "PERFORM PC USING 'ZQDEMO' 'SBP01' '5' ' ' 'b%C=39,d='.\n"
      "PERFORM PC USING 'ZQDEMO' 'MUCHTOOLONGNAME' '5' ' ' 'b%C=39,d='.\n";
  char output[300];
  int size = sizeof output;
  ASSERT_EQ(RunRemoteProgram(record_, program.c_str(), output, &size), kRemoteRunOk);
  EXPECT_EQ(std::string(output, static_cast<size_t>(size)), "one\ntwo\nPrint control of ZQDEMO MUCHTOOLONGNAME not set.\n");
  EXPECT_EQ(rfctest::ReadFile(data_), before);
  // Literals that would end the statement early are refused as a whole.
  size = sizeof output;
  EXPECT_EQ(RunRemoteProgram(record_, "REPORT ZT.\nWRITE / 'open.\n", output, &size), kRemoteRunFailed);
  EXPECT_EQ(record_.GetLastErrorText(), "Literal not closed in line 2");
}

// A data file may declare a field after rows of its table; those rows still take a value for
// it when a program writes one.
TEST_F(SapSystemTest, FieldDeclaredAfterRowsTakesValues) {
  const std::string field = "field\tZBCPCTRL\tPCVALUE\tC\t79\t0\n";
  std::string data = rfctest::ReadFile(data_);
  const size_t at = data.find(field);
  ASSERT_NE(at, std::string::npos);
  data.erase(at, field.size());
  std::ofstream(data_, std::ios::binary | std::ios::trunc) << data << field;
  const std::string program =
      "REPORT ZT.\nINCLUDE ZQBCFORM.\nSTART-OF-SELECTION.\nPERFORM DT_SELECT USING 'ZQDEMO'.\n"
      "PERFORM PC USING 'ZQDEMO' 'SBP01' '5' ' ' 'b%C=39,d='.\n";
  char output[300];
  int size = sizeof output;
  ASSERT_EQ(RunRemoteProgram(record_, program.c_str(), output, &size), kRemoteRunOk);
  EXPECT_NE(rfctest::ReadFile(data_).find("row\tZBCPCTRL\tZQDEMO\tSBP01\t5\t \tb%C=39,d=\n"), std::string::npos);
}

// Links of a device type's barcode definitions: set in the definition's first row or added, and
// removed; as SAP's keys demand, only to a definition and a print control that exist.
TEST_F(SapSystemTest, LinkStatements) {
  const std::string before = rfctest::ReadFile(data_);
  auto run = [&](const std::string& statement) {
    const std::string program = "REPORT ZT.\nINCLUDE ZQBCFORM.\nSTART-OF-SELECTION.\nPERFORM DT_SELECT USING 'ZQDEMO'.\n" +
                                statement + "\n";
    char output[300];
    int size = sizeof output;
    EXPECT_EQ(RunRemoteProgram(record_, program.c_str(), output, &size), kRemoteRunOk);
    return std::string(output, static_cast<size_t>(size));
  };
  for (const char* refused : {"PERFORM BC_LINK USING 'ZQDEMO' 'NODEF' 'SBP09' ''.",      // no such definition
                              "PERFORM BC_LINK USING 'ZQDEMO' 'DMATRIX' 'NOPC' ''.",     // no such print control
                              "PERFORM BC_LINK USING 'ZQSHELF' 'DMATRIX' 'SBP02' ''.",   // not the selected type
                              "PERFORM BC_UNLINK USING 'ZQSHELF' 'EAN13'."}) {
    EXPECT_NE(run(refused).find("link"), std::string::npos) << refused;
    EXPECT_EQ(rfctest::ReadFile(data_), before) << refused;
  }
  EXPECT_EQ(run("PERFORM BC_LINK USING 'ZQDEMO' 'C128' 'SBP09' ''."), "");
  std::string expected = before;
  const std::string link = "ZQDEMO\tC128\tSBP01\tSBS01";
  expected.replace(expected.find(link), link.size(), "ZQDEMO\tC128\tSBP09\t");
  EXPECT_EQ(rfctest::ReadFile(data_), expected);
  // A print control a link leads to stays until the link goes.
  EXPECT_NE(run("PERFORM PC_DELETE USING 'ZQDEMO' 'SBP09'.").find("not deleted"), std::string::npos);
  EXPECT_EQ(rfctest::ReadFile(data_), expected);
  EXPECT_EQ(run("PERFORM BC_LINK USING 'ZQDEMO' 'DMATRIX' 'SBP09' 'SBS01'."), "");
  EXPECT_NE(rfctest::ReadFile(data_).find("row\tZBCDEVBC\tZQDEMO\tDMATRIX\tSBP09\tSBS01\n"), std::string::npos);
  EXPECT_EQ(run("PERFORM BC_UNLINK USING 'ZQDEMO' 'DMATRIX'."), "");
  EXPECT_EQ(run("PERFORM BC_UNLINK USING 'ZQDEMO' 'DMATRIX'."), "") << "one that is not there counts as removed";
  EXPECT_EQ(rfctest::ReadFile(data_), expected);
}

TEST_F(SapSystemTest, RemoteExecutionCheck) {
  std::string reason;
  EXPECT_TRUE(CheckRemoteExecution(record_, reason));
  Faults("RFC_ABAP_INSTALL_AND_RUN=message");
  EXPECT_FALSE(CheckRemoteExecution(record_, reason));
  EXPECT_EQ(reason, Text(1, 80));
  Faults("");
  // A user without the right to run programs remotely.
  std::string text = rfctest::ReadFile(data_);
  const std::string user = "ebb22";
  text.insert(text.find(user) + user.size(), "\tnoremote");
  std::ofstream(data_, std::ios::trunc) << text;
  EXPECT_FALSE(CheckRemoteExecution(record_, reason));
  EXPECT_EQ(reason, Text(1, 79));
}

// A failure inside the library reaches the operation through the error handler: its box is
// shown, the operation fails with the library's message and every table and the connection
// are released (the fixture checks the stand-in holds nothing afterwards).
TEST_F(SapSystemTest, LibraryFailureAtEachCallGoesThroughTheErrorHandler) {
  struct Case {
    const char* fault;
    bool (*operation)(RfcConnectionRecord&);
  } cases[] = {
      {"RFC_PING=handler", [](RfcConnectionRecord& r) { return TestSapConnection(r); }},
      {"Z_BC_TABLE_FIELDS=handler",
       [](RfcConnectionRecord& r) {
         SapTableStructure s;
         return ReadSapTableStructure(r, "ZBCDEF", s);
       }},
      {"Z_BC_READ_TABLE=handler",
       [](RfcConnectionRecord& r) {
         CSAPGenericTable t;
         return t.Read(r, "ZBCDEF");
       }},
      {"Z_BC_READ_TABLE_TEXT=handler",
       [](RfcConnectionRecord& r) {
         std::vector<std::string> names, descriptions;
         return ReadDeviceTypeList(r, names, descriptions);
       }},
      {"RFC_ABAP_INSTALL_AND_RUN=handler",
       [](RfcConnectionRecord& r) {
         char out[100];
         int size = sizeof out;
         return RunRemoteProgram(r, "REPORT ZT.\n", out, &size) == kRemoteRunOk;
       }},
  };
  for (const Case& c : cases) {
    Faults(c.fault);
    ScriptedBoxes boxes;
    boxes.Expect(Text(1, 63));
    RfcConnectionRecord r = Logon();
    EXPECT_FALSE(c.operation(r)) << c.fault;
    EXPECT_EQ(r.GetLastErrorText(), "Connection to partner broken") << c.fault;
    EXPECT_TRUE(boxes.AllAnswered()) << c.fault;
    EXPECT_EQ(rfctest::OpenObjects(), openBefore_) << c.fault;
  }
}

TEST_F(SapSystemTest, ExceptionsAndRefusedOpen) {
  Faults("RFC_PING=exception");
  EXPECT_FALSE(TestSapConnection(record_));
  EXPECT_EQ(record_.GetLastErrorText(), "");
  Faults("Z_BC_READ_TABLE=exception");
  CSAPGenericTable table;
  EXPECT_FALSE(table.Read(record_, "ZBCDEF"));
  EXPECT_FALSE(table.IsLoaded());
  // The text read takes whatever arrived.
  Faults("Z_BC_READ_TABLE_TEXT=exception");
  std::vector<std::string> names, descriptions;
  EXPECT_TRUE(ReadDeviceTypeList(record_, names, descriptions));
  EXPECT_TRUE(names.empty());
  Faults("open=refuse");
  EXPECT_FALSE(TestSapConnection(record_));
  EXPECT_EQ(record_.GetLastErrorText(), "Connection refused by the SAP system");
}

TEST(RfcClientWithoutLibrary, EveryOperationFailsAtOnce) {
  LibraryBinding saved = TheBinding();
  TheBinding().rfcAvailable = false;
  RfcConnectionRecord r;
  r.lastErrorText = "unchanged";
  char out[10];
  int size = sizeof out;
  EXPECT_FALSE(TestSapConnection(r));
  EXPECT_EQ(RunRemoteProgram(r, "x", out, &size), kRemoteRunNoConnection);
  SapTableStructure s;
  EXPECT_FALSE(ReadSapTableStructure(r, "ZBCDEF", s));
  EXPECT_EQ(r.GetLastErrorText(), "unchanged");
  EXPECT_EQ(r.connectString, "");
  TheBinding() = saved;
}

TEST(SupportOperations, PaddingTrimmingAndTableFill) {
  char field[6];
  CopyPadded(field, 6, "ab");
  EXPECT_EQ(std::string(field, 6), "ab    ");
  CopyPadded(field, 6, "abcdefgh");
  EXPECT_EQ(std::string(field, 6), "abcdef");
  CopyPadded(field, 6, nullptr);
  EXPECT_EQ(std::string(field, 6), "      ");
  EXPECT_EQ(TrimmedLength("ab  ", 4), 2);
  EXPECT_EQ(TrimmedLength("    ", 4), 0);
}

}  // namespace
