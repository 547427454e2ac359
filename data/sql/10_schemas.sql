-- The suite's schemas: TALVO (core), TALVO_PEC (livestock purchasing, reception, slaughter),
-- TALVO_VEN (entities and sales), TALVO_FIS (fiscal), TALVO_FIN (addresses), TALVO_MAT
-- (purchasing and integration), TALVO_PCP (production), TALVO_FRO (fleet), TALVO_RH (staff),
-- and TALVO_NLS, which holds the number formatting that follows the session's numeric
-- characters (see talvo.set_nls_parameters).
CREATE SCHEMA IF NOT EXISTS talvo;
CREATE SCHEMA IF NOT EXISTS talvo_pec;
CREATE SCHEMA IF NOT EXISTS talvo_ven;
CREATE SCHEMA IF NOT EXISTS talvo_fis;
CREATE SCHEMA IF NOT EXISTS talvo_fin;
CREATE SCHEMA IF NOT EXISTS talvo_mat;
CREATE SCHEMA IF NOT EXISTS talvo_pcp;
CREATE SCHEMA IF NOT EXISTS talvo_fro;
CREATE SCHEMA IF NOT EXISTS talvo_rh;
CREATE SCHEMA IF NOT EXISTS talvo_nls;

-- Nobody but the owner creates objects in the suite's schemas; talvo_nls in particular sits
-- before pg_catalog in the search path of a configured session.
REVOKE CREATE ON SCHEMA talvo, talvo_pec, talvo_ven, talvo_fis, talvo_fin, talvo_mat,
  talvo_pcp, talvo_fro, talvo_rh, talvo_nls FROM PUBLIC;
GRANT USAGE ON SCHEMA talvo, talvo_pec, talvo_ven, talvo_fis, talvo_fin, talvo_mat,
  talvo_pcp, talvo_fro, talvo_rh, talvo_nls TO talvo_user;
