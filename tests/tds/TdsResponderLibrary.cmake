# The TDS responder as a library, for the Linux tests and the Windows suite.
find_package(Qt${QT_VERSION_MAJOR} REQUIRED COMPONENTS Network Sql)

add_library(zlkw_test_tds STATIC
    ${CMAKE_CURRENT_LIST_DIR}/TdsBinding.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TdsClientTable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TdsCp1252.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TdsExecutor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TdsListener.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TdsLogin7Reader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TdsPacketReader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TdsPacketWriter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TdsPrelogin.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TdsReader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TdsResponder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TdsRpcReader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TdsServerState.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TdsSession.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TdsStatement.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TdsStatementRunner.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TdsTokenWriter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TdsTrafficLog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TdsWriter.cpp)
target_include_directories(zlkw_test_tds PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(zlkw_test_tds PUBLIC zlkw_options Qt::Core Qt::Network)
