// The dictionary views (ALL_TABLES, USER_OBJECTS, V$SESSION and the rest): their definitions on the
// engine's catalog, made in the connection's temporary schema when first used, so that they can
// read the session's own rows and settings.
#include "platform/oda/drivers/embedded/EmbeddedEngine.h"

#include <cstring>

namespace oda::embedded {

namespace {

// Serves the data dictionary from SQL texts held in constant tables. A name from a statement goes
// through IsDictionaryView(), which maps each accepted spelling to a canonical one;
// CreateDictionaryView() then makes the temporary view of that name, and for a USER_ view derived
// from an ALL_ view makes the ALL_ view first. ReadsSessionSettings() and
// DictionaryViewIsCompound() answer questions about a view by scanning the same texts, without
// running them. The name map is built once from the tables, and the DICTIONARY view is generated
// from it.
struct DictView
{
    // The canonical name, in upper case, compared exactly. The V$ views are stored under their V_$
    // spelling, and DictionaryMap() adds the V$ form.
    const char *name;
    // The view's SELECT, or null when CreateDictionaryView() has to generate it. Other functions
    // scan this text, so its form matters: aliases are written as " AS NAME" in upper case to get
    // quoted, a set operator needs a space on both sides to be noticed, and the settings tables
    // must be written with their temp. prefix. In a compound view the column names come from the
    // first SELECT, so later ones need no aliases but must keep the same order and number of
    // columns.
    const char *sql;
};

// ora_visible(owner, name) is true when the session may see the object (own, granted, or the
// SELECT ANY privileges); the ALL_ views show nothing else.
const DictView kViews[] = {
    {"ALL_USERS", "SELECT username AS USERNAME, user_id AS USER_ID, created AS CREATED, 'N' AS COMMON,"
                  " 'NO' AS ORACLE_MAINTAINED FROM ora_users"},
    {"USER_USERS", "SELECT username AS USERNAME, user_id AS USER_ID, account_status AS ACCOUNT_STATUS,"
                   " lock_date AS LOCK_DATE, expiry_date AS EXPIRY_DATE, default_tablespace AS DEFAULT_TABLESPACE,"
                   " temporary_tablespace AS TEMPORARY_TABLESPACE, created AS CREATED"
                   " FROM ora_users WHERE username = ora_user()"},
    {"DBA_USERS", "SELECT username AS USERNAME, user_id AS USER_ID, account_status AS ACCOUNT_STATUS,"
                  " lock_date AS LOCK_DATE, expiry_date AS EXPIRY_DATE, default_tablespace AS DEFAULT_TABLESPACE,"
                  " created AS CREATED, profile AS PROFILE FROM ora_users WHERE ora_has_priv('SELECT ANY DICTIONARY')"},
    {"ALL_OBJECTS", "SELECT owner AS OWNER, object_name AS OBJECT_NAME, subobject_name AS SUBOBJECT_NAME,"
                    " object_id AS OBJECT_ID, NULL AS DATA_OBJECT_ID, object_type AS OBJECT_TYPE, created AS CREATED,"
                    " last_ddl_time AS LAST_DDL_TIME, strftime('%Y-%m-%d:%H:%M:%S', last_ddl_time) AS TIMESTAMP,"
                    " status AS STATUS, temporary AS TEMPORARY, 'N' AS GENERATED, 'N' AS SECONDARY"
                    " FROM ora_objects WHERE ora_visible(owner, object_name)"},
    {"USER_OBJECTS", "SELECT object_name AS OBJECT_NAME, subobject_name AS SUBOBJECT_NAME, object_id AS OBJECT_ID,"
                     " NULL AS DATA_OBJECT_ID, object_type AS OBJECT_TYPE, created AS CREATED,"
                     " last_ddl_time AS LAST_DDL_TIME, status AS STATUS, temporary AS TEMPORARY,"
                     " 'N' AS GENERATED, 'N' AS SECONDARY FROM ora_objects WHERE owner = ora_user()"},
    {"ALL_TABLES", "SELECT t.owner AS OWNER, t.table_name AS TABLE_NAME, 'USERS' AS TABLESPACE_NAME,"
                   " NULL AS CLUSTER_NAME, NULL AS IOT_NAME, 'VALID' AS STATUS, t.num_rows AS NUM_ROWS,"
                   " t.last_analyzed AS LAST_ANALYZED, (SELECT p.value FROM ora_props p"
                   " WHERE p.name = 'iot:' || t.owner || '.' || t.table_name) AS IOT_TYPE, t.temporary AS TEMPORARY,"
                   " 'N' AS SECONDARY, 'NO' AS NESTED, 'NO' AS DROPPED, 'NO' AS PARTITIONED,"
                   " t.read_only AS READ_ONLY, 'NO' AS EXTERNAL,"
                   " CASE t.temporary WHEN 'Y' THEN (SELECT d.duration FROM ora_temp_tables d WHERE d.owner = t.owner"
                   " AND d.table_name = t.table_name) END AS DURATION FROM ora_tables t WHERE ora_visible(t.owner, t.table_name)"},
    {"USER_TABLES", "SELECT t.table_name AS TABLE_NAME, 'USERS' AS TABLESPACE_NAME, NULL AS CLUSTER_NAME, NULL AS IOT_NAME,"
                    " 'VALID' AS STATUS, (SELECT p.value FROM ora_props p WHERE p.name = 'iot:' || t.owner || '.' || t.table_name)"
                    " AS IOT_TYPE, 'N' AS SECONDARY, 'NO' AS PARTITIONED,"
                    " t.num_rows AS NUM_ROWS, t.last_analyzed AS LAST_ANALYZED, t.temporary AS TEMPORARY,"
                    " 'NO' AS NESTED, 'NO' AS DROPPED, t.read_only AS READ_ONLY,"
                    " CASE t.temporary WHEN 'Y' THEN (SELECT d.duration FROM ora_temp_tables d WHERE d.owner = t.owner"
                    " AND d.table_name = t.table_name) END AS DURATION FROM ora_tables t WHERE t.owner = ora_user()"},
    {"ALL_VIEWS", "SELECT v.owner AS OWNER, v.view_name AS VIEW_NAME, length(v.text) AS TEXT_LENGTH, v.text AS TEXT,"
                  " CASE v.read_only WHEN 'Y' THEN 'Y' ELSE 'N' END AS READ_ONLY FROM ora_views v WHERE ora_visible(v.owner, v.view_name)"},
    {"ALL_TAB_COLS", "SELECT c.owner AS OWNER, c.table_name AS TABLE_NAME, c.column_name AS COLUMN_NAME,"
                     " c.data_type AS DATA_TYPE, NULL AS DATA_TYPE_MOD, c.data_type_owner AS DATA_TYPE_OWNER,"
                     " c.data_length AS DATA_LENGTH, c.data_precision AS DATA_PRECISION, c.data_scale AS DATA_SCALE,"
                     " c.nullable AS NULLABLE, c.column_id AS COLUMN_ID, length(c.data_default) AS DEFAULT_LENGTH,"
                     " c.data_default AS DATA_DEFAULT, c.char_length AS CHAR_LENGTH, c.char_used AS CHAR_USED,"
                     " c.char_length AS CHAR_COL_DECL_LENGTH, c.hidden_column AS HIDDEN_COLUMN,"
                     " c.virtual_column AS VIRTUAL_COLUMN, c.column_id AS SEGMENT_COLUMN_ID,"
                     " c.column_id AS INTERNAL_COLUMN_ID, c.user_generated AS USER_GENERATED,"
                     " CASE WHEN c.identity_column IN ('YES', 'ALWAYS') THEN 'YES' ELSE 'NO' END AS IDENTITY_COLUMN"
                     " FROM ora_columns c WHERE ora_visible(c.owner, c.table_name)"
                     " ORDER BY c.owner, c.table_name, c.column_id"},
    {"ALL_TAB_COLUMNS", "SELECT c.owner AS OWNER, c.table_name AS TABLE_NAME, c.column_name AS COLUMN_NAME,"
                        " c.data_type AS DATA_TYPE, NULL AS DATA_TYPE_MOD, c.data_type_owner AS DATA_TYPE_OWNER,"
                        " c.data_length AS DATA_LENGTH, c.data_precision AS DATA_PRECISION, c.data_scale AS DATA_SCALE,"
                        " c.nullable AS NULLABLE, c.column_id AS COLUMN_ID, length(c.data_default) AS DEFAULT_LENGTH,"
                        " c.data_default AS DATA_DEFAULT, c.char_length AS CHAR_LENGTH, c.char_used AS CHAR_USED,"
                        " CASE WHEN c.identity_column IN ('YES', 'ALWAYS') THEN 'YES' ELSE 'NO' END AS IDENTITY_COLUMN"
                        " FROM ora_columns c WHERE c.hidden_column = 'NO' AND ora_visible(c.owner, c.table_name)"
                        " ORDER BY c.owner, c.table_name, c.column_id"},
    {"USER_TAB_COLUMNS", "SELECT c.table_name AS TABLE_NAME, c.column_name AS COLUMN_NAME, c.data_type AS DATA_TYPE,"
                         " c.data_type_owner AS DATA_TYPE_OWNER, c.data_length AS DATA_LENGTH,"
                         " c.data_precision AS DATA_PRECISION, c.data_scale AS DATA_SCALE, c.nullable AS NULLABLE,"
                         " c.column_id AS COLUMN_ID, length(c.data_default) AS DEFAULT_LENGTH, c.data_default AS DATA_DEFAULT,"
                         " c.char_length AS CHAR_LENGTH, c.char_used AS CHAR_USED, CASE WHEN c.identity_column IN ('YES', 'ALWAYS') THEN 'YES' ELSE 'NO' END AS IDENTITY_COLUMN"
                         " FROM ora_columns c WHERE c.hidden_column = 'NO' AND c.owner = ora_user() ORDER BY c.table_name, c.column_id"},
    // Views over one table (lookups as scalar subqueries, never joins) can be flattened into a
    // caller's outer join, so that its owner and name conditions reach the catalog's indexes;
    // a joined view there is materialised and scanned once per outer row.
    {"ALL_TAB_COMMENTS", "SELECT o.owner AS OWNER, o.object_name AS TABLE_NAME, o.object_type AS TABLE_TYPE,"
                         " (SELECT m.comments FROM ora_comments m WHERE m.owner = o.owner"
                         " AND m.table_name = o.object_name AND m.column_name = '') AS COMMENTS FROM ora_objects o"
                         " WHERE o.object_type IN ('TABLE','VIEW') AND ora_visible(o.owner, o.object_name)"},
    {"ALL_COL_COMMENTS", "SELECT c.owner AS OWNER, c.table_name AS TABLE_NAME, c.column_name AS COLUMN_NAME,"
                         " (SELECT m.comments FROM ora_comments m WHERE m.owner = c.owner AND m.table_name = c.table_name"
                         " AND m.column_name = c.column_name) AS COMMENTS FROM ora_columns c"
                         " WHERE ora_visible(c.owner, c.table_name)"},
    {"ALL_CONSTRAINTS", "SELECT c.owner AS OWNER, c.constraint_name AS CONSTRAINT_NAME,"
                        " c.constraint_type AS CONSTRAINT_TYPE, c.table_name AS TABLE_NAME,"
                        " c.search_condition AS SEARCH_CONDITION, c.r_owner AS R_OWNER,"
                        " c.r_constraint_name AS R_CONSTRAINT_NAME, c.delete_rule AS DELETE_RULE, c.status AS STATUS,"
                        " 'NOT DEFERRABLE' AS DEFERRABLE, 'IMMEDIATE' AS DEFERRED,"
                        " CASE WHEN c.status = 'ENABLED' AND NOT EXISTS (SELECT 1 FROM ora_props p"
                        " WHERE p.name = 'novalidate:' || c.owner || '.' || c.constraint_name) THEN 'VALIDATED' ELSE 'NOT VALIDATED' END AS VALIDATED,"
                        " c.generated AS GENERATED, c.last_change AS LAST_CHANGE, c.owner AS INDEX_OWNER,"
                        " c.index_name AS INDEX_NAME"
                        " FROM ora_constraints c WHERE ora_visible(c.owner, c.table_name)"},
    {"ALL_CONS_COLUMNS", "SELECT c.owner AS OWNER, c.constraint_name AS CONSTRAINT_NAME, c.table_name AS TABLE_NAME,"
                         " c.column_name AS COLUMN_NAME, CASE WHEN k.constraint_type IN ('P','U','R') THEN c.position END AS POSITION"
                         " FROM ora_cons_columns c JOIN ora_constraints k ON k.owner = c.owner"
                         " AND k.constraint_name = c.constraint_name WHERE ora_visible(c.owner, c.table_name)"},
    {"ALL_INDEXES", "SELECT i.owner AS OWNER, i.index_name AS INDEX_NAME,"
                    " CASE WHEN EXISTS (SELECT 1 FROM ora_ind_columns ic WHERE ic.index_owner = i.owner AND ic.index_name = i.index_name"
                    " AND NOT EXISTS (SELECT 1 FROM ora_columns c WHERE c.owner = ic.table_owner AND c.table_name = ic.table_name"
                    " AND c.column_name = ic.column_name)) THEN 'FUNCTION-BASED NORMAL' ELSE 'NORMAL' END AS INDEX_TYPE,"
                    " i.table_owner AS TABLE_OWNER, i.table_name AS TABLE_NAME, 'TABLE' AS TABLE_TYPE,"
                    " i.uniqueness AS UNIQUENESS, i.status AS STATUS,"
                    " CASE WHEN EXISTS (SELECT 1 FROM ora_constraints k WHERE k.owner = i.owner AND k.index_name = i.index_name"
                    " AND k.generated = 'GENERATED NAME') THEN 'Y' ELSE 'N' END AS GENERATED FROM ora_indexes i"
                    " WHERE ora_visible(i.table_owner, i.table_name)"},
    {"ALL_IND_COLUMNS", "SELECT c.index_owner AS INDEX_OWNER, c.index_name AS INDEX_NAME, c.table_owner AS TABLE_OWNER,"
                        " c.table_name AS TABLE_NAME, c.column_name AS COLUMN_NAME, c.column_position AS COLUMN_POSITION,"
                        " c.descend AS DESCEND FROM ora_ind_columns c WHERE ora_visible(c.table_owner, c.table_name)"},
    {"ALL_DEPENDENCIES", "SELECT d.owner AS OWNER, d.name AS NAME, d.type AS TYPE, d.referenced_owner AS REFERENCED_OWNER,"
                         " d.referenced_name AS REFERENCED_NAME, d.referenced_type AS REFERENCED_TYPE,"
                         " NULL AS REFERENCED_LINK_NAME, d.dependency_type AS DEPENDENCY_TYPE FROM ora_dependencies d"
                         " WHERE ora_visible(d.owner, d.name)"},
    {"ALL_TRIGGERS", "SELECT t.owner AS OWNER, t.trigger_name AS TRIGGER_NAME, t.trigger_type AS TRIGGER_TYPE,"
                     " t.triggering_event AS TRIGGERING_EVENT, t.table_owner AS TABLE_OWNER,"
                     " t.base_object_type AS BASE_OBJECT_TYPE, t.table_name AS TABLE_NAME, NULL AS COLUMN_NAME,"
                     " t.referencing_names AS REFERENCING_NAMES, t.when_clause AS WHEN_CLAUSE, t.status AS STATUS,"
                     " t.description AS DESCRIPTION, 'PL/SQL' AS ACTION_TYPE, t.trigger_body AS TRIGGER_BODY"
                     " FROM ora_triggers t WHERE ora_visible(t.owner, t.trigger_name) OR ora_visible(t.table_owner, t.table_name)"},
    {"ALL_TRIGGER_COLS", "SELECT c.trigger_owner AS TRIGGER_OWNER, c.trigger_name AS TRIGGER_NAME,"
                         " c.table_owner AS TABLE_OWNER, c.table_name AS TABLE_NAME, c.column_name AS COLUMN_NAME,"
                         " c.column_list AS COLUMN_LIST, c.column_usage AS COLUMN_USAGE FROM ora_trigger_cols c"
                         " WHERE ora_visible(c.table_owner, c.table_name)"},
    {"ALL_UPDATABLE_COLUMNS", "SELECT c.owner AS OWNER, c.table_name AS TABLE_NAME, c.column_name AS COLUMN_NAME,"
                              " CASE WHEN c.virtual_column = 'YES' THEN 'NO' WHEN v.view_name IS NULL THEN 'YES'"
                              " WHEN ora_view_dml(c.owner, c.table_name, c.column_name) & 2 THEN 'YES' ELSE 'NO' END AS UPDATABLE,"
                              " CASE WHEN c.virtual_column = 'YES' THEN 'NO' WHEN v.view_name IS NULL THEN 'YES'"
                              " WHEN ora_view_dml(c.owner, c.table_name, c.column_name) & 1 THEN 'YES' ELSE 'NO' END AS INSERTABLE,"
                              " CASE WHEN v.view_name IS NULL THEN 'YES'"
                              " WHEN ora_view_dml(c.owner, c.table_name, c.column_name) & 4 THEN 'YES' ELSE 'NO' END AS DELETABLE"
                              " FROM ora_columns c LEFT JOIN ora_views v ON v.owner = c.owner AND v.view_name = c.table_name"
                              " WHERE ora_visible(c.owner, c.table_name)"},
    {"ALL_EXTERNAL_TABLES", "SELECT owner AS OWNER, table_name AS TABLE_NAME, type_owner AS TYPE_OWNER,"
                            " type_name AS TYPE_NAME, 'SYS' AS DEFAULT_DIRECTORY_OWNER,"
                            " default_directory_name AS DEFAULT_DIRECTORY_NAME FROM ora_external_tables"
                            " WHERE ora_visible(owner, table_name)"},
    {"ALL_SYNONYMS", "SELECT s.owner AS OWNER, s.synonym_name AS SYNONYM_NAME, s.table_owner AS TABLE_OWNER,"
                     " s.table_name AS TABLE_NAME, s.db_link AS DB_LINK FROM ora_synonyms s"
                     " WHERE s.owner IN ('PUBLIC', ora_user()) OR ora_visible(s.table_owner, s.table_name)"
                     " OR ora_has_priv('SELECT ANY DICTIONARY')"},
    {"USER_SYNONYMS", "SELECT s.synonym_name AS SYNONYM_NAME, s.table_owner AS TABLE_OWNER, s.table_name AS TABLE_NAME,"
                      " s.db_link AS DB_LINK FROM ora_synonyms s WHERE s.owner = ora_user()"},
    // The default bounds, 10^28 - 1 and -(10^27 - 1), are past a double's digits: their digits.
    {"ALL_SEQUENCES", "SELECT owner AS SEQUENCE_OWNER, sequence_name AS SEQUENCE_NAME,"
                      " CASE WHEN min_value <= -9.9e27 THEN ora_to_number('-9999999999999999999999999999')"
                      " WHEN min_value <= -9.9e26 AND min_value > -1.1e27 THEN ora_to_number('-999999999999999999999999999')"
                      " ELSE min_value END AS MIN_VALUE,"
                      " CASE WHEN max_value >= 9.9e27 AND max_value < 1.1e28 THEN ora_to_number('9999999999999999999999999999') ELSE max_value END AS MAX_VALUE,"
                      " increment_by AS INCREMENT_BY, cycle_flag AS CYCLE_FLAG,"
                      " 'N' AS ORDER_FLAG, cache_size AS CACHE_SIZE, last_number AS LAST_NUMBER"
                      " FROM ora_sequences WHERE ora_visible(owner, sequence_name)"},
    {"ALL_SOURCE", "SELECT owner AS OWNER, name AS NAME, type AS TYPE, line AS LINE, text AS TEXT"
                   " FROM ora_source WHERE ora_visible(owner, name)"},
    {"USER_SOURCE", "SELECT name AS NAME, type AS TYPE, line AS LINE, text AS TEXT FROM ora_source WHERE owner = ora_user()"},
    {"ALL_ERRORS", "SELECT owner AS OWNER, name AS NAME, type AS TYPE, sequence AS SEQUENCE, line AS LINE,"
                   " position AS POSITION, text AS TEXT, attribute AS ATTRIBUTE, message_number AS MESSAGE_NUMBER"
                   " FROM ora_errors WHERE ora_visible(owner, name)"},
    {"USER_ERRORS", "SELECT name AS NAME, type AS TYPE, sequence AS SEQUENCE, line AS LINE, position AS POSITION,"
                    " text AS TEXT, attribute AS ATTRIBUTE, message_number AS MESSAGE_NUMBER"
                    " FROM ora_errors WHERE owner = ora_user()"},
    {"ALL_PROCEDURES", "SELECT owner AS OWNER, object_name AS OBJECT_NAME, NULL AS PROCEDURE_NAME, object_id AS OBJECT_ID,"
                       " CASE object_type WHEN 'PACKAGE' THEN 0 ELSE 1 END AS SUBPROGRAM_ID, NULL AS OVERLOAD,"
                       " object_type AS OBJECT_TYPE, 'NO' AS AGGREGATE, 'NO' AS PIPELINED, 'NO' AS PARALLEL,"
                       " 'NO' AS INTERFACE, 'NO' AS DETERMINISTIC, 'DEFINER' AS AUTHID FROM ora_objects"
                       " WHERE object_type IN ('PROCEDURE', 'FUNCTION', 'PACKAGE', 'TRIGGER') AND ora_visible(owner, object_name)"
                       " UNION ALL SELECT DISTINCT a.owner, a.package_name, a.object_name, a.object_id, a.subprogram_id, NULL,"
                       " 'PACKAGE', 'NO', 'NO', 'NO', 'NO', 'NO', 'DEFINER' FROM ora_arguments a"
                       " WHERE a.package_name IS NOT NULL AND ora_visible(a.owner, a.package_name)"},
    {"USER_PROCEDURES", "SELECT object_name AS OBJECT_NAME, NULL AS PROCEDURE_NAME, object_id AS OBJECT_ID,"
                        " CASE object_type WHEN 'PACKAGE' THEN 0 ELSE 1 END AS SUBPROGRAM_ID, NULL AS OVERLOAD,"
                        " object_type AS OBJECT_TYPE, 'NO' AS AGGREGATE, 'NO' AS PIPELINED, 'NO' AS PARALLEL,"
                        " 'NO' AS INTERFACE, 'NO' AS DETERMINISTIC, 'DEFINER' AS AUTHID FROM ora_objects"
                        " WHERE object_type IN ('PROCEDURE', 'FUNCTION', 'PACKAGE', 'TRIGGER') AND owner = ora_user()"
                        " UNION ALL SELECT DISTINCT a.package_name, a.object_name, a.object_id, a.subprogram_id, NULL,"
                        " 'PACKAGE', 'NO', 'NO', 'NO', 'NO', 'NO', 'DEFINER' FROM ora_arguments a"
                        " WHERE a.package_name IS NOT NULL AND a.owner = ora_user()"},
    {"ALL_ARGUMENTS", "SELECT owner AS OWNER, object_name AS OBJECT_NAME, package_name AS PACKAGE_NAME,"
                      " object_id AS OBJECT_ID, overload AS OVERLOAD, subprogram_id AS SUBPROGRAM_ID,"
                      " argument_name AS ARGUMENT_NAME, position AS POSITION, sequence AS SEQUENCE,"
                      " data_level AS DATA_LEVEL, data_type AS DATA_TYPE, defaulted AS DEFAULTED, in_out AS IN_OUT,"
                      " data_length AS DATA_LENGTH, data_precision AS DATA_PRECISION, data_scale AS DATA_SCALE"
                      " FROM ora_arguments WHERE ora_visible(owner, coalesce(package_name, object_name))"},
    {"ALL_DB_LINKS", "SELECT owner AS OWNER, db_link AS DB_LINK, username AS USERNAME, host AS HOST, created AS CREATED"
                     " FROM ora_db_links WHERE owner IN ('PUBLIC', ora_user())"},
    {"USER_DB_LINKS", "SELECT db_link AS DB_LINK, username AS USERNAME, NULL AS PASSWORD, host AS HOST,"
                      " created AS CREATED FROM ora_db_links WHERE owner = ora_user()"},
    {"SESSION_ROLES", "WITH RECURSIVE r(role) AS (SELECT granted_role FROM ora_role_privs WHERE grantee = ora_user()"
                      " UNION SELECT p.granted_role FROM ora_role_privs p JOIN r ON p.grantee = r.role)"
                      " SELECT role AS ROLE FROM r"},
    {"SESSION_PRIVS", "WITH RECURSIVE r(role) AS (SELECT ora_user() UNION SELECT 'PUBLIC'"
                      " UNION SELECT p.granted_role FROM ora_role_privs p JOIN r ON p.grantee = r.role)"
                      " SELECT DISTINCT privilege AS PRIVILEGE FROM ora_sys_privs s JOIN r ON s.grantee = r.role"},
    {"USER_ROLE_PRIVS", "SELECT p.grantee AS USERNAME, p.granted_role AS GRANTED_ROLE, 'NO' AS ADMIN_OPTION,"
                        " 'NO' AS DELEGATE_OPTION, 'YES' AS DEFAULT_ROLE, 'NO' AS OS_GRANTED, 'NO' AS COMMON,"
                        " 'NO' AS INHERITED FROM ora_role_privs p WHERE p.grantee IN (ora_user(), 'PUBLIC')"},
    {"USER_SYS_PRIVS", "SELECT s.grantee AS USERNAME, s.privilege AS PRIVILEGE, s.admin_option AS ADMIN_OPTION,"
                       " 'NO' AS COMMON, 'NO' AS INHERITED FROM ora_sys_privs s WHERE s.grantee IN (ora_user(), 'PUBLIC')"},
    // Grants on objects the user owns, gave, or holds (directly, through PUBLIC or a role).
    {"ALL_TAB_PRIVS", "WITH RECURSIVE r(role) AS (SELECT ora_user() UNION SELECT 'PUBLIC'"
                      " UNION SELECT p.granted_role FROM ora_role_privs p JOIN r ON p.grantee = r.role)"
                      " SELECT t.grantor AS GRANTOR, t.grantee AS GRANTEE, t.owner AS TABLE_SCHEMA, t.table_name AS TABLE_NAME,"
                      " t.privilege AS PRIVILEGE, 'NO' AS GRANTABLE, 'NO' AS HIERARCHY, 'NO' AS COMMON,"
                      " (SELECT o.object_type FROM ora_objects o WHERE o.owner = t.owner AND o.object_name = t.table_name"
                      " AND o.subobject_name IS NULL) AS TYPE, 'NO' AS INHERITED FROM ora_tab_privs t"
                      " WHERE t.owner = ora_user() OR t.grantor = ora_user() OR t.grantee IN (SELECT role FROM r)"},
    {"USER_TAB_PRIVS", "SELECT t.grantee AS GRANTEE, t.owner AS OWNER, t.table_name AS TABLE_NAME, t.grantor AS GRANTOR,"
                       " t.privilege AS PRIVILEGE, 'NO' AS GRANTABLE, 'NO' AS HIERARCHY, 'NO' AS COMMON,"
                       " (SELECT o.object_type FROM ora_objects o WHERE o.owner = t.owner AND o.object_name = t.table_name"
                       " AND o.subobject_name IS NULL) AS TYPE, 'NO' AS INHERITED FROM ora_tab_privs t"
                       " WHERE ora_user() IN (t.grantee, t.owner, t.grantor)"},
    {"GLOBAL_NAME", "SELECT ora_sys_context('USERENV', 'DB_NAME') AS GLOBAL_NAME"},
    {"V_$DATABASE", "SELECT ora_hash(ora_sys_context('USERENV', 'DB_NAME')) AS DBID, ora_sys_context('USERENV', 'DB_NAME') AS NAME,"
                    " (SELECT u.created FROM ora_users u WHERE u.username = 'SYS') AS CREATED, 'NOARCHIVELOG' AS LOG_MODE,"
                    " 'READ WRITE' AS OPEN_MODE, 'PRIMARY' AS DATABASE_ROLE, 'Linux x86 64-bit' AS PLATFORM_NAME,"
                    " ora_sys_context('USERENV', 'DB_NAME') AS DB_UNIQUE_NAME, 'NO' AS CDB"},
    {"V_$NLS_PARAMETERS", "SELECT parameter AS PARAMETER, value AS VALUE, 0 AS CON_ID FROM temp.ora_nls UNION ALL"
                          " SELECT column1, column2, 0 FROM (VALUES ('NLS_CHARACTERSET', 'AL32UTF8'),"
                          " ('NLS_NCHAR_CHARACTERSET', 'AL16UTF16'))"},
    // The dictionary's own list: made from the names this database knows.
    {"DICTIONARY", nullptr},
    {"NLS_SESSION_PARAMETERS", "SELECT parameter AS PARAMETER, value AS VALUE FROM temp.ora_nls"},
    {"NLS_INSTANCE_PARAMETERS", "SELECT parameter AS PARAMETER, CASE parameter WHEN 'NLS_LENGTH_SEMANTICS' THEN coalesce((SELECT value"
                                " FROM ora_props WHERE name = 'nls_length_semantics'), value) ELSE value END AS VALUE FROM temp.ora_nls_instance"},
    // The database's character sets and its defaults beside the instance's values.
    {"NLS_DATABASE_PARAMETERS", "SELECT parameter AS PARAMETER, value AS VALUE FROM temp.ora_nls_instance UNION ALL"
                                " SELECT column1, column2 FROM (VALUES ('NLS_CURRENCY', '$'), ('NLS_ISO_CURRENCY', 'AMERICA'),"
                                " ('NLS_NUMERIC_CHARACTERS', '.,'), ('NLS_CHARACTERSET', 'AL32UTF8'), ('NLS_CALENDAR', 'GREGORIAN'),"
                                " ('NLS_DATE_FORMAT', 'DD-MON-RR'), ('NLS_DATE_LANGUAGE', 'AMERICAN'),"
                                " ('NLS_TIME_FORMAT', 'HH.MI.SSXFF AM'), ('NLS_TIMESTAMP_FORMAT', 'DD-MON-RR HH.MI.SSXFF AM'),"
                                " ('NLS_TIME_TZ_FORMAT', 'HH.MI.SSXFF AM TZR'), ('NLS_TIMESTAMP_TZ_FORMAT', 'DD-MON-RR HH.MI.SSXFF AM TZR'),"
                                " ('NLS_DUAL_CURRENCY', '$'), ('NLS_NCHAR_CHARACTERSET', 'AL16UTF16'),"
                                " ('NLS_RDBMS_VERSION', '12.2.0.1.0'))"},
    {"V_$PARAMETER", "SELECT num AS NUM, name AS NAME, type AS TYPE, value AS VALUE, value AS DISPLAY_VALUE,"
                     " isdefault AS ISDEFAULT, 'TRUE' AS ISSES_MODIFIABLE, description AS DESCRIPTION"
                     " FROM temp.ora_parameter"},
    {"V_$PARAMETER_VALID_VALUES", "SELECT num AS NUM, name AS NAME, ordinal AS ORDINAL, value AS VALUE,"
                                  " isdefault AS ISDEFAULT FROM temp.ora_parameter_valid"},
    // The row keeps the session's transaction address; it shows while a transaction is open.
    {"V_$SESSION", "SELECT sid AS SID, serial AS \"SERIAL#\", audsid AS AUDSID,"
                   " CASE WHEN ora_local_txid() IS NULL THEN NULL ELSE taddr END AS TADDR,"
                   " username AS USERNAME, schemaname AS SCHEMANAME, status AS STATUS, osuser AS OSUSER,"
                   " machine AS MACHINE, program AS PROGRAM, module AS MODULE, action AS ACTION,"
                   " client_info AS CLIENT_INFO, logon_time AS LOGON_TIME FROM temp.ora_session"},
    {"V_$VERSION", "SELECT banner AS BANNER FROM temp.ora_version"},
    {"V_$INSTANCE", "SELECT 1 AS INSTANCE_NUMBER, 'EMBEDDED' AS INSTANCE_NAME, 'localhost' AS HOST_NAME,"
                    " version AS VERSION, 'OPEN' AS STATUS FROM temp.ora_version"},
};

// USER_ views made from their ALL_ views: the session's own rows; Oracle drops the owner
// column in most of them.
struct UserView
{
    // The view's own name, the ALL_ view it reads, and the column of that view compared with
    // ora_user(). The column is not OWNER everywhere: ALL_SEQUENCES calls it SEQUENCE_OWNER,
    // ALL_IND_COLUMNS INDEX_OWNER and ALL_TRIGGER_COLS TRIGGER_OWNER. It has to be spelled as the
    // alias in the ALL_ view.
    const char *name, *from, *ownerColumn;
    // Decides whether the owner column appears in the result; the rows are filtered by it in both
    // cases. USER_CONSTRAINTS shows OWNER, USER_INDEXES does not.
    bool keepOwner;
};
// A view belongs here when filtering by owner and perhaps dropping that column is all that sets it
// apart from its ALL_ view. One with other columns or its own conditions, such as USER_TABLES, has
// its full text in kViews. If a name were in both tables, the kViews entry would win, as each user
// of this table tests HasView() first.
const UserView kUserViews[] = {
    {"USER_CONSTRAINTS", "ALL_CONSTRAINTS", "OWNER", true},
    {"USER_CONS_COLUMNS", "ALL_CONS_COLUMNS", "OWNER", true},
    {"USER_VIEWS", "ALL_VIEWS", "OWNER", false},
    {"USER_TAB_COMMENTS", "ALL_TAB_COMMENTS", "OWNER", false},
    {"USER_COL_COMMENTS", "ALL_COL_COMMENTS", "OWNER", false},
    {"USER_INDEXES", "ALL_INDEXES", "OWNER", false},
    {"USER_IND_COLUMNS", "ALL_IND_COLUMNS", "INDEX_OWNER", false},
    {"USER_TRIGGERS", "ALL_TRIGGERS", "OWNER", false},
    {"USER_DEPENDENCIES", "ALL_DEPENDENCIES", "OWNER", false},
    {"USER_SEQUENCES", "ALL_SEQUENCES", "SEQUENCE_OWNER", false},
    {"USER_UPDATABLE_COLUMNS", "ALL_UPDATABLE_COLUMNS", "OWNER", true},
    {"USER_TAB_COLS", "ALL_TAB_COLS", "OWNER", false},
    {"USER_ARGUMENTS", "ALL_ARGUMENTS", "OWNER", false},
    {"USER_TRIGGER_COLS", "ALL_TRIGGER_COLS", "TRIGGER_OWNER", true},
    {"USER_EXTERNAL_TABLES", "ALL_EXTERNAL_TABLES", "OWNER", false},
};

// Looks in kViews alone. That is what lets callers tell a view with its own text from one derived
// through kUserViews, so names from the second table must not be counted here.
bool HasView(const char *name)
{
    // A linear scan with an exact, case-sensitive comparison, so the name must already be
    // canonical.
    for (const DictView &v : kViews)
        if (qstrcmp(v.name, name) == 0)
            return true;
    return false;
}

} // namespace

// Adds the catalog tables that an older database may lack. IF NOT EXISTS makes it harmless to call
// again, but it also means that an existing table keeps its shape: a column added to one of these
// texts would not reach databases that already have the table. ora_errors and ora_dependencies
// have no key, so the tables themselves do not stop duplicate rows.
void CreateDictionaryTables(sqlite3 *db)
{
    // Databases made before compile errors were kept get their table on first use.
    Exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS ora_errors(owner VARCHAR2(128), name VARCHAR2(128), type VARCHAR2(12),"
                            " sequence NUMBER, line NUMBER, position NUMBER, text VARCHAR2(4000), attribute VARCHAR2(9),"
                            " message_number NUMBER)"));
    // The columns declared DEFAULT ON NULL (databases made before had none).
    Exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS ora_default_on_null(owner VARCHAR2(128), table_name VARCHAR2(128),"
                            " column_name VARCHAR2(128), PRIMARY KEY(owner, table_name, column_name))"));
    // What stored units reference, written when they compile.
    Exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS ora_dependencies(owner VARCHAR2(128), name VARCHAR2(128), type VARCHAR2(18),"
                            " referenced_owner VARCHAR2(128), referenced_name VARCHAR2(128), referenced_type VARCHAR2(18),"
                            " dependency_type VARCHAR2(4) DEFAULT 'HARD')"));
}

namespace {
// Declared ahead because the list is built from DictionaryMap(), which is defined further down.
// The unnamed namespace blocks of this file are all one namespace, so this declaration and the
// later definition are the same function.
QStringList DictionaryNames();
// DICTIONARY: every name a statement may read the dictionary by, as the server lists its views.
QString DictionaryListSql()
{
    // Each name becomes one row of a VALUES list, giving a text such as VALUES
    // ('ALL_ARGUMENTS'),('ALL_COLUMNS') and so on.
    QStringList rows;
    // The names are put between quotes without escaping, which holds because they come from the
    // constant tables and aliases of this file, and none of them contains a quote.
    for (const QString &n : DictionaryNames())
        rows << QStringLiteral("('") + n + QStringLiteral("')");
    // SQLite calls the first column of a VALUES list column1, hence the alias. The aliases are in
    // upper case like those in kViews, because this text passes through QuoteAliases() too.
    return QStringLiteral("SELECT column1 AS TABLE_NAME, NULL AS COMMENTS FROM (VALUES ") + rows.join(QLatin1Char(','))
        + QStringLiteral(") ORDER BY 1");
}
} // namespace

namespace {
// The view's own entry, or for a session's USER_ view the one of the ALL_ view it is made from.
const DictView *SourceView(const char *name)
{
    // The view's own entry comes first, so that a text in kViews is preferred to a derivation. The
    // returned pointer is into the constant array and stays valid for the whole run.
    for (const DictView &v : kViews)
        if (qstrcmp(v.name, name) == 0)
            return &v;
    // USER_SEQUENCES, for example, has no text of its own and gives the entry of ALL_SEQUENCES.
    // The call to itself goes one level deep, since HasView(u.from) ensures that the first loop
    // finds the name.
    for (const UserView &u : kUserViews)
        if (qstrcmp(u.name, name) == 0 && !HasView(u.name) && HasView(u.from))
            return SourceView(u.from);
    // Spellings that are mere aliases, such as V$SESSION or DBA_TABLES, also end here. Callers
    // need the canonical name that IsDictionaryView() gives.
    return nullptr;
}
} // namespace

// Tells whether a view's text reads the temporary tables of NLS settings, parameters or version.
// An unknown name gives false, and so does DICTIONARY, which has no text. V_$SESSION gives false
// as well: it reads temp.ora_session, which is not among the names looked for.
bool ReadsSessionSettings(const QString &canonical)
{
    // The temporary byte array lives until the end of this statement. That is long enough, because
    // the result points into kViews and not into the name.
    const DictView *v = SourceView(canonical.toLatin1().constData());
    // The null tests must come first, as strstr cannot take a null text. The search is by prefix,
    // so temp.ora_nls also finds temp.ora_nls_instance, and temp.ora_parameter also finds
    // temp.ora_parameter_valid. A new settings table with another prefix needs its own test here.
    return v && v->sql
        && (std::strstr(v->sql, "temp.ora_nls") || std::strstr(v->sql, "temp.ora_parameter") || std::strstr(v->sql, "temp.ora_version"));
}

// Tells whether the view's outermost SELECT is joined to another by a set operator. ALL_PROCEDURES
// is such a view; SESSION_ROLES is not, because its UNION stands inside the parentheses of its
// WITH. The answer for a derived USER_ view is that of its ALL_ view.
bool DictionaryViewIsCompound(const QString &canonical)
{
    // Takes a canonical name; an alias such as V$NLS_PARAMETERS is not found and would be answered
    // as an unknown view.
    const DictView *v = SourceView(canonical.toLatin1().constData());
    if (!v)
        return true; // not known: taken as one
    // This has to come before the scan, which would otherwise read through a null pointer.
    if (!v->sql)
        return false; // one SELECT of a VALUES list
    // A part of the view's own SELECT, outside parentheses (a WITH's UNION is inside them).
    int depth = 0;
    // Holds the quote character that opened the current literal or quoted name, or 0 outside one.
    char quote = 0;
    for (const char *c = v->sql; *c; ++c) {
        // Inside quotes nothing but the same quote character counts, so a parenthesis or the word
        // UNION in a literal is passed over. A doubled quote closes the literal and opens it again
        // at the next character, which leaves the state right.
        if (quote) {
            if (*c == quote)
                quote = 0;
        } else if (*c == '\'' || *c == '"') {
            // Remembers which of the two quotes opened, so that a double quote inside a
            // single-quoted literal does not end it.
            quote = *c;
        } else if (*c == '(') {
            // Function arguments, subqueries and the bodies of a WITH all raise the depth, and an
            // operator found there belongs to an inner SELECT.
            ++depth;
        } else if (*c == ')') {
            // Back at 0 the scan is in the outermost SELECT again. In ALL_PROCEDURES the
            // parenthesis closing ora_visible(owner, object_name) does this, and the " UNION ALL"
            // after it is then seen.
            --depth;
        } else if (depth == 0 && *c == ' '
                   && (qstrncmp(c, " UNION ", 7) == 0 || qstrncmp(c, " INTERSECT ", 11) == 0 || qstrncmp(c, " EXCEPT ", 8) == 0)) {
            // One match is enough. " UNION " covers UNION ALL too, since that has the same first
            // seven characters, and the bounded comparisons stop at the terminating zero, so a
            // match tried near the end does not read past the text.
            return true;
        }
    }
    // The end was reached with no set operator at depth 0.
    return false;
}

// Column aliases are quoted since some of them (DEFERRABLE, TEMPORARY, ...) are SQLite keywords:
// each " AS NAME" of an upper-case name becomes " AS \"NAME\"" (a scan, cheaper than a pattern
// for every view a session makes).
QString QuoteAliases(const QString &sql)
{
    // Plain ASCII capitals only. This test on the first character is what leaves other uses of AS
    // alone: "r(role) AS (SELECT" goes on with a parenthesis, and AS \"SERIAL#\" is quoted
    // already.
    const auto upper = [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); };
    // The characters that may follow the first one in a name. An alias ends at the first character
    // outside this set, usually a comma or a space.
    const auto nameChar = [&](QChar c) {
        return upper(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') || c == QLatin1Char('#')
            || c == QLatin1Char('$');
    };
    QString out;
    // Room for the two quotes added to each alias; an eighth more than the input is an estimate,
    // and the string still grows if it is exceeded.
    out.reserve(sql.size() + sql.size() / 8);
    const QStringView text(sql);
    const qsizetype n = text.size();
    qsizetype copied = 0; // the text before this is in out
    // The scan does not track quotes, so a literal that held " AS " before a capital letter would
    // be changed as well. The view texts must avoid that.
    qsizetype i = text.indexOf(QLatin1String(" AS "));
    while (i >= 0 && i + 4 < n) {
        // Not an alias to quote: the search goes on one character further, and since copied stays
        // where it is, the skipped text goes out with the next piece.
        if (!upper(text[i + 4])) {
            i = text.indexOf(QLatin1String(" AS "), i + 1);
            continue;
        }
        // The character at i + 4 has passed the test above, so the name is measured from the one
        // after it.
        qsizetype j = i + 5;
        while (j < n && nameChar(text[j]))
            ++j;
        // The text up to the alias goes in whole, not a character at a time.
        out += text.mid(copied, i - copied);
        // In "owner AS OWNER, name AS NAME" the first hit is at 5, the alias runs from 9 to 13 and
        // j stops at 14. What goes out is the text before 5, then the marker with an opening
        // quote, the five letters and the closing quote; copying resumes at 14.
        out += QLatin1String(" AS \"");
        out += text.mid(i + 4, j - i - 4);
        out += QLatin1Char('"');
        copied = j;
        // The search resumes at j itself, not after it, because the character that ended the alias
        // may be the space that begins the next marker.
        i = text.indexOf(QLatin1String(" AS "), j);
    }
    // The rest after the last alias. A text without aliases comes back whole, since copied is then
    // still 0.
    out += text.mid(copied);
    return out;
}

// Makes the temporary view for a canonical name and returns the names it saw to, in the order of
// making. An empty list means that the name is not a dictionary view. Names are returned even when
// their views existed already, because IF NOT EXISTS does not tell the two cases apart.
QStringList CreateDictionaryView(sqlite3 *db, const QString &canonical)
{
    // Kept in a variable because constData() is used throughout both loops and must not outlive
    // the array.
    const QByteArray name = canonical.toLatin1();
    for (const DictView &v : kViews) {
        if (qstrcmp(v.name, name.constData()) != 0)
            continue;
        // A null text stands for the generated list. Both kinds go through QuoteAliases(), without
        // which aliases that are SQLite keywords would not parse.
        const QString sql = QuoteAliases(v.sql ? QString::fromUtf8(v.sql) : DictionaryListSql());
        // The dot is part of the view's name: \"SYS.ALL_TABLES\" is one quoted identifier in the
        // temporary schema, not a table of a schema SYS. The lookup of columns below uses the same
        // form.
        Exec(db, QStringLiteral("CREATE TEMP VIEW IF NOT EXISTS \"SYS.") + canonical + QStringLiteral("\" AS ") + sql);
        return {canonical};
    }
    for (const UserView &u : kUserViews) {
        // The same conditions as in SourceView(); the two must agree, or the questions answered
        // there would be about another text than the one made into a view here.
        if (qstrcmp(u.name, name.constData()) != 0 || HasView(u.name) || !HasView(u.from))
            continue;
        // The session's own rows of the ALL_ view, which is made first.
        const QString from = QString::fromLatin1(u.from);
        QStringList made = CreateDictionaryView(db, from);
        QStringList cols;
        // The columns are asked from SQLite and not listed by hand, so a column added to an ALL_
        // view turns up in its USER_ view too. The second argument limits the lookup to the
        // temporary schema.
        SqlStmt info(db, QStringLiteral("SELECT name FROM pragma_table_info(?, 'temp')"));
        // Bound as a value, so the name is given here without the quotes it needs inside SQL text.
        info.bind(1, QStringLiteral("SYS.") + from);
        while (info.step()) {
            const QString c = info.text(0);
            if (u.keepOwner || c != QLatin1String(u.ownerColumn))
                cols << QuoteName(c);
        }
        // The filter can use the owner column even when it is left out of the result, because it
        // is read from the ALL_ view. That view's own ora_visible() condition applies as well.
        Exec(db, QStringLiteral("CREATE TEMP VIEW IF NOT EXISTS \"SYS.") + canonical + QStringLiteral("\" AS SELECT ")
                     + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM \"SYS.") + from + QStringLiteral("\" WHERE ")
                     + QuoteName(QString::fromLatin1(u.ownerColumn)) + QStringLiteral(" = ora_user()"));
        // The derived view goes after its source: a request for USER_VIEWS returns ALL_VIEWS and
        // then USER_VIEWS.
        made << canonical;
        return made;
    }
    return {};
}

namespace {
// Maps each name a statement may use to the canonical name that the other functions expect. The
// reference is to one shared map that is not changed after it is built.
const QHash<QString, QString> &DictionaryMap()
{
    // A static local is initialised on the first call, once, even if several threads arrive
    // together.
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        // Derived USER_ views are their own canonical names. Those with a text in kViews are left
        // to the next loop.
        for (const UserView &u : kUserViews)
            if (!HasView(u.name))
                m.insert(QString::fromLatin1(u.name), QString::fromLatin1(u.name));
        for (const DictView &v : kViews) {
            const QString n = QString::fromLatin1(v.name);
            m.insert(n, n);
            // Dropping the three characters V_$ from V_$SESSION leaves SESSION, so V$SESSION is
            // entered as a second key for the same view.
            if (n.startsWith(QLatin1String("V_$")))
                m.insert(QStringLiteral("V$") + n.mid(3), n);
        }
        // These two DBA_ names give the rows of the ALL_ views, limited by ora_visible() in the
        // same way. DBA_USERS is different: it has its own text in kViews.
        m.insert(QStringLiteral("DBA_OBJECTS"), QStringLiteral("ALL_OBJECTS"));
        m.insert(QStringLiteral("DBA_TABLES"), QStringLiteral("ALL_TABLES"));
        // The value of an alias must be a canonical name and not another alias, because the map is
        // consulted once per lookup. DICT therefore points to DICTIONARY directly.
        m.insert(QStringLiteral("ALL_COLUMNS"), QStringLiteral("ALL_TAB_COLUMNS"));
        m.insert(QStringLiteral("COLS"), QStringLiteral("USER_TAB_COLUMNS"));
        m.insert(QStringLiteral("TABS"), QStringLiteral("USER_TABLES"));
        m.insert(QStringLiteral("DICT"), QStringLiteral("DICTIONARY"));
        return m;
    }();
    return map;
}

// Lists the accepted names for the DICTIONARY view, aliases such as COLS and TABS among them. The
// V_$ spellings are left out, so each of those views is listed once, under its V$ name.
QStringList DictionaryNames()
{
    QStringList names;
    for (auto it = DictionaryMap().cbegin(); it != DictionaryMap().cend(); ++it)
        if (!it.key().startsWith(QLatin1String("V_$")))
            names << it.key();
    // A QHash has no fixed order of iteration, so sorting is what makes the list the same from run
    // to run.
    names.sort();
    return names;
}
} // namespace

// Looks a name up exactly as given: it must be in upper case and without a SYS prefix. V$SESSION
// gives V_$SESSION, and ALL_TABLES gives itself.
bool IsDictionaryView(const QString &name, QString &canonical)
{
    const QHash<QString, QString> &map = DictionaryMap();
    auto it = map.constFind(name);
    if (it == map.constEnd())
        return false;
    // Written only when the name is found, so after a false result the caller's string is
    // unchanged.
    canonical = *it;
    return true;
}

} // namespace oda::embedded
