#pragma once
// Settings of the plant's installation that must never live in source code: the database
// account the data module holds at creation (used only when it connects by itself, before
// the host has handed over its connection) and the password of the role TALVO_USER.
//
// Read once, in this order of precedence:
//   1. environment: TALVO_SERVER_NAME, TALVO_USER_NAME, TALVO_PASSWORD, TALVO_ROLE_PASSWORD,
//      TALVO_CA_FILE;
//   2. the INI file named by TALVO_SETTINGS, or else the first that exists of
//      $XDG_CONFIG_HOME/talvo/recebimento_gado.ini (~/.config/... when unset) and
//      /etc/talvo/recebimento_gado.ini; section [database], keys server_name, user_name,
//      password, role_password; section [http], key ca_file.
// A setting found nowhere is empty. The file is refused (reading it throws, naming the file,
// its owner and mode and the fix) unless it belongs to the user or root and no one else may
// change it or its folder; one that holds a password must not be readable by others either
// (its group may read it).
#include <string>

struct TConfiguracaoImplantacao {
    std::string servidor;   // SERVER NAME
    std::string usuario;    // USER NAME
    std::string senha;      // PASSWORD
    std::string senhaPapel; // password of the role TALVO_USER
    std::string arquivoCA;  // PEM file of the CAs trusted for https peers; empty: the system's
    std::string arquivo;    // the settings file that was read, empty when none
};

// Reads the settings now (environment and file as they are at this moment). Throws
// std::runtime_error for a settings file that others could have written or may read.
TConfiguracaoImplantacao LeConfiguracaoImplantacao();
// The settings read at the first call; the same afterwards.
const TConfiguracaoImplantacao& ConfiguracaoImplantacao();
