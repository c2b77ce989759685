# Finds one JDK for the JNI path: javac (Java_JAVAC_EXECUTABLE), its headers (JNI::JNI) and its VM (JNI::JVM).
# Without JAVA_HOME the JDK is the one whose javac is on the PATH, so that headers, VM and compiler agree
# even when several JDKs are installed.
find_package(Java 17 REQUIRED COMPONENTS Development)
if(NOT DEFINED JAVA_HOME AND NOT DEFINED ENV{JAVA_HOME})
  get_filename_component(_lullaby_javac "${Java_JAVAC_EXECUTABLE}" REALPATH)
  get_filename_component(_lullaby_jdk_bin "${_lullaby_javac}" DIRECTORY)
  get_filename_component(JAVA_HOME "${_lullaby_jdk_bin}" DIRECTORY)
endif()
find_package(JNI REQUIRED COMPONENTS JVM)
