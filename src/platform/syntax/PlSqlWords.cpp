// The word lists of the PL/SQL highlighter, written from Oracle's documented SQL and PL/SQL key
// words, SQL functions, supplied packages, predefined exceptions and SQL*Plus commands.
#include "platform/syntax/PlSqlWords.h"

namespace syntax {
namespace {

const char *const kReserved =
    "access account activate add admin administer advise after all all_rows allocate alter analyze "
    "ancillary and any archive archivelog as asc assertion associate at attribute attributes audit "
    "authenticated authentication authid authorization autoallocate autoextend automatic availability "
    "backup become before begin behalf between bfile bigfile binary_double binary_float bitmap "
    "bitmaps block body both buffer_pool build bulk by byte cache cache_instances cancel cascade "
    "case category certificate chained change character check checkpoint child choose chunk class "
    "clear clone close close_cached_open_cursors cluster coalesce collect column columns "
    "column_value comment commit committed compatibility compile complete composite_limit compress "
    "compute conforming connect connect_time consider consistent constraint constraints container "
    "content contents context continue controlfile corruption cost cpu_per_call cpu_per_session "
    "create cross cube current current_schema current_user cursor cycle dangling data database "
    "datafile datafiles day dba dbtimezone ddl deallocate debug dec declare default deferrable "
    "deferred definer degree delete demand dense_rank deref desc detached determines dictionary "
    "dimension directory disable disassociate disconnect disk diskgroup disks dismount distinct "
    "distinguished distributed dml document domain_index_no_sort domain_index_sort double drop "
    "dump dynamic each element else empty enable encrypt encryption end enforce entry error errors "
    "escape estimate evaluate events except exceptions exchange excluding exclusive execute exempt "
    "exists expire explain extent extents external externally failed_login_attempts false fast "
    "file final finish first first_rows flashback flush following for force foreign freelist "
    "freelists freepools fresh from full function functions generated global global_name "
    "global_topic_enabled globally grant group groups guard hash hashkeys having header heap "
    "hierarchy hour id identified identifier idle_time immediate in including increment index "
    "indexed indexes indextype indextypes indicator infinite initial initialized initially "
    "initrans inner insert instance instances instantiable instead intermediate internal_convert "
    "internal_use intersect interval into invalidate is isolation isolation_level java join keep "
    "key keys kill last layer leading left less level levels library like like2 like4 likec limit "
    "link list lob local location locator lock locked log logfile logging logical_reads_per_call "
    "logical_reads_per_session logoff logon main manage managed management manual mapping master "
    "matched materialized max maxarchlogs maxdatafiles maxextents maxinstances maxlogfiles "
    "maxloghistory maxlogmembers maxsize maxtrans maxvalue measures member memory merge migrate "
    "minextents minimize minimum minus minute minvalue mode model modify monitoring month mount "
    "move movement multiset national natural nchar nclob needed nested network never new next "
    "nextval no noarchivelog noaudit nocache nocompress nocycle noforce nologging nomapping "
    "nomaxvalue nominimize nominvalue nomonitoring none noorder nooverride noparallel norely "
    "noresetlogs noreverse normal nosegment nosort not nothing novalidate nowait null nulls "
    "nvarchar2 object of off offline oid oidindex old on online only opcode open operator optimal "
    "option or order organization others out outer outline over overflow overlaps own package "
    "parallel parameters parent partition partitions password password_grace_time "
    "password_life_time password_lock_time password_reuse_max password_reuse_time "
    "password_verify_function pctfree pctincrease pctthreshold pctused pctversion percent "
    "performance permanent pfile physical pivot plan policy preceding precision prepare preserve "
    "primary prior private private_sga privilege privileges procedure profile protected public "
    "purge query queue quiesce quota range read reads rebuild recover recoverable recovery recycle "
    "reduced ref reference referenced references referencing refresh regexp_like register reject "
    "rely rename repair replace reset resetlogs resize resolve resolver resource restrict "
    "restricted resumable resume retention return returning reuse reverse revoke rewrite right "
    "role roles rollback rollup row rowid rownum rows rule rules sample savepoint scan schema scn "
    "scope second security segment select sequence sequential serializable session "
    "sessions_per_user session_cached_cursors set sets settings share shared shared_pool shrink "
    "shutdown siblings sid single size skip smallfile snapshot some sort source space specification "
    "spfile split sql sqlcode sqlerrm standby start startup statement_id statistics stop storage "
    "store structure submultiset subpartition subpartitions substitutable successful supplemental "
    "suspend switch switchover synonym sysaux sysdba sysoper system table tables tablespace "
    "tempfile template temporary than the then thread through time_zone timeout timezone_abbr "
    "timezone_hour timezone_minute timezone_region to trace tracking trailing transaction treat "
    "trigger triggers true truncate trusted tuning type types unarchived unbound unbounded under "
    "undo uniform union unique unlimited unlock unpivot unprotected unquiesce unrecoverable until "
    "unusable unused update updated upgrade upsert usage use using validate validation values "
    "varray version versions view wait wellformed when whenever where with within without work "
    "write xmlnamespaces xmlschema xmltype year yes zone";

const char *const kPlSql =
    "aggregate array autonomous_transaction bulk_exceptions bulk_rowcount call calling char_base "
    "charset charsetform charsetid clusters colauth compiled constant constructor crash "
    "customdatum define deterministic do duration elsif exception exception_init exit fetch fixed "
    "forall found goto if indices inline interface isopen language limited loop map maxlen name "
    "nan nocopy notfound oci opaque oracle orldata orlany orlvary overriding parallel_enable "
    "parameter pascal pipe pipelined pragma raise range record relies_on restrict_references "
    "result result_cache returning reverse rowcount rowtype sb1 sb2 sb4 self serially_reusable "
    "short sparse sql sqlcode sqldata sqlerrm sqlname sqlstate struct subtype tdo timezone_abbr "
    "tdo ub1 ub2 ub4 udf_typeid unsigned use_typeid valist varying while wnds wnps rnds rnps "
    "trust accessible agent authid bfile_base blob_base clob_base cursor_base date_base "
    "number_base raw_base c cpp heap indicator instantiable int library local maxlen multiset "
    "object oid old out override package partition precision prior private procedure public "
    "record ref reference returning body begin end declare type is as of then else when case "
    "for in loop open close commit rollback savepoint";

const char *const kSqlPlus =
    "@ @@ acc accept connect copy def define del desc describe edit exec execute exit get help "
    "host input pause print prompt rem remark repfooter repheader run save set show spo spool "
    "start timing ttitle undef undefine var variable";

const char *const kFunctions =
    "abs acos add_months appendchildxml ascii asciistr asin atan atan2 avg bfilename bin_to_num "
    "bitand cardinality cast ceil chartorowid chr cluster_id cluster_probability cluster_set "
    "coalesce collect compose concat convert corr corr_k corr_s cos cosh count covar_pop "
    "covar_samp cume_dist current_date current_timestamp cv dbtimezone decode decompose deletexml "
    "dense_rank depth deref dump empty_blob empty_clob existsnode exp extract extractvalue "
    "feature_id feature_set feature_value first_value floor from_tz greatest group_id grouping "
    "grouping_id hextoraw initcap insertchildxml insertxmlbefore instr instrb instrc instr2 "
    "instr4 iteration_number lag last_day last_value lead least length lengthb lengthc length2 "
    "length4 listagg ln lnnvl localtimestamp log lower lpad ltrim make_ref max median min mod "
    "months_between nanvl nchr new_time next_day nls_charset_decl_len nls_charset_id "
    "nls_charset_name nls_initcap nls_lower nlssort nls_upper nth_value ntile nullif "
    "numtodsinterval numtoyminterval nvl nvl2 ora_hash percent_rank percentile_cont "
    "percentile_disc power powermultiset powermultiset_by_cardinality prediction prediction_cost "
    "prediction_details prediction_probability prediction_set presentnnv presentv previous rank "
    "ratio_to_report rawtohex rawtonhex reftohex regexp_count regexp_instr regexp_replace "
    "regexp_substr regr_avgx regr_avgy regr_count regr_intercept regr_r2 regr_slope regr_sxx "
    "regr_sxy regr_syy remainder round row_number rowidtochar rowidtonchar rpad rtrim "
    "scn_to_timestamp sessiontimezone sign sin sinh soundex sqrt stats_binomial_test "
    "stats_crosstab stats_f_test stats_ks_test stats_mode stats_mw_test stats_one_way_anova "
    "stats_t_test_one stats_t_test_paired stats_t_test_indep stats_t_test_indepu stats_wsr_test "
    "stddev stddev_pop stddev_samp substr substrb substrc substr2 substr4 sum sys_connect_by_path "
    "sys_context sys_dburigen sys_extract_utc sys_guid sys_typeid sys_xmlagg sys_xmlgen sysdate "
    "systimestamp tan tanh timestamp_to_scn to_binary_double to_binary_float to_char to_clob "
    "to_date to_dsinterval to_lob to_multi_byte to_nchar to_nclob to_number to_single_byte "
    "to_timestamp to_timestamp_tz to_yminterval translate trim trunc tz_offset uid unistr "
    "updatexml upper user userenv value var_pop var_samp variance vsize width_bucket xmlagg "
    "xmlcast xmlcdata xmlcolattval xmlcomment xmlconcat xmldiff xmlelement xmlexists xmlforest "
    "xmlisvalid xmlparse xmlpatch xmlpi xmlquery xmlroot xmlsequence xmlserialize xmltable "
    "xmltransform";

const char *const kPackages =
    "dbms_alert dbms_application_info dbms_apply_adm dbms_aq dbms_aqadm dbms_aqelm "
    "dbms_capture_adm dbms_cdc_publish dbms_cdc_subscribe dbms_comparison dbms_compression "
    "dbms_connection_pool dbms_crypto dbms_cube dbms_data_mining dbms_datapump dbms_db_version "
    "dbms_ddl dbms_debug dbms_defer dbms_defer_query dbms_defer_sys dbms_describe dbms_dimension "
    "dbms_distributed_trust_admin dbms_epg dbms_errlog dbms_expfil dbms_fga dbms_file_transfer "
    "dbms_flashback dbms_frequent_itemset dbms_hm dbms_hprof dbms_java dbms_job dbms_ldap "
    "dbms_lob dbms_lock dbms_logmnr dbms_logmnr_d dbms_logstdby dbms_metadata dbms_mgwadm "
    "dbms_monitor dbms_mview dbms_network_acl_admin dbms_obfuscation_toolkit dbms_odci "
    "dbms_offline_og dbms_outln dbms_output dbms_parallel_execute dbms_pipe dbms_profiler "
    "dbms_propagation_adm dbms_random dbms_rectifier_diff dbms_redefinition dbms_refresh "
    "dbms_repair dbms_repcat dbms_resource_manager dbms_result_cache dbms_resumable dbms_rls "
    "dbms_rowid dbms_scheduler dbms_server_alert dbms_session dbms_shared_pool dbms_space "
    "dbms_space_admin dbms_sql dbms_sqltune dbms_stats dbms_streams dbms_streams_adm dbms_trace "
    "dbms_transaction dbms_transform dbms_tts dbms_types dbms_utility dbms_warning "
    "dbms_workload_repository dbms_xdb dbms_xmldom dbms_xmlgen dbms_xmlparser dbms_xslprocessor "
    "htf htp owa_util utl_file utl_http utl_i18n utl_inaddr utl_mail utl_raw utl_smtp utl_tcp "
    "utl_url";

const char *const kExceptions =
    "access_into_null case_not_found collection_is_null cursor_already_open dup_val_on_index "
    "invalid_cursor invalid_number login_denied no_data_found no_data_needed not_logged_on "
    "program_error rowtype_mismatch self_is_null storage_error subscript_beyond_count "
    "subscript_outside_limit sys_invalid_rowid timeout_on_resource too_many_rows value_error "
    "zero_divide utl_file.charsetmismatch utl_file.file_open utl_file.internal_error "
    "utl_file.invalid_filehandle utl_file.invalid_filename utl_file.invalid_maxlinesize "
    "utl_file.invalid_mode utl_file.invalid_operation utl_file.invalid_path utl_file.read_error "
    "utl_file.write_error";

const char *const kDatatypes =
    "binary_integer blob boolean char clob date decimal float integer long number pls_integer "
    "raw real simple_integer smallint varchar varchar2";

} // namespace

const PlSqlWordLists &plSqlWordLists()
{
    static const PlSqlWordLists lists{kReserved, kPlSql, kSqlPlus, kFunctions,
                                      kPackages, kExceptions, kDatatypes};
    return lists;
}

} // namespace syntax
