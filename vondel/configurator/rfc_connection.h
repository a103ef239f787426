// The connection data handed to the RFC client before every SAP operation.
#pragma once

#include <string>

class RfcConnectionRecord {
 public:
  void SetLoadBalancing(int v) { loadBalancing = v; }
  void SetClient(const std::string& v) { client = v; }
  void SetHost(const std::string& v) { host = v; }
  void SetPassword(const std::string& v) { password = v; }
  void SetSystemName(const std::string& v) { systemName = v; }
  void SetRouterString(const std::string& v) { routerString = v; }
  void SetMessageServer(const std::string& v) { messageServer = v; }
  void SetGroup(const std::string& v) { group = v; }
  void SetUser(const std::string& v) { user = v; }
  // Also sets the gateway service, "33NN".
  void SetSystemNumber(int v) {
    systemNumber = v;
    gatewayService = std::to_string(3300 + v);
  }
  const std::string& GetLastErrorText() const { return lastErrorText; }

  int loadBalancing = 0;  // 1 = log on through a message server and group
  std::string client;
  std::string host;
  std::string password;  // for logging on only: never written to a file, the log or a trace
  std::string systemName;
  std::string routerString;
  std::string messageServer;
  std::string group;
  int systemNumber = 0;  // 0 to 99
  std::string user;
  std::string gatewayService;  // not part of the connect string
  std::string language = "EN";  // not part of the connect string
  std::string connectString;    // built by the RFC client
  std::string lastErrorText;    // written by the RFC client
};

// The process's one record.
RfcConnectionRecord& TheRfcConnection();
