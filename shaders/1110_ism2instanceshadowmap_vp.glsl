// Instanced shadow receivers, unskinned.
// Normal, tangent and binormal through the given matrix.
void Frame(mat4 m)
{
    voutNormal = normalize((vec4(vinNormal.xyz, 0.0) * m).xyz);
    voutTangent = normalize((vec4(vinTangent.xyz, 0.0) * m).xyz);
    voutBinormal = normalize(cross(voutTangent, voutNormal));
}

// Shadow-map coordinates from a light-space position.
void ShadowCoord(vec4 q)
{
    voutShadowTexCoord = vec4(0.5 * (q.x + q.w), 0.5 * (q.y + q.w), 0.5 * (q.z + q.w), q.w);
}

void main()
{
    vec4 p = vec4(vinPosition, 1.0);
    vec4 t = p * InstanceMatrix;
    gl_Position = t * ModelViewProjection;
    Frame(ModelView);
    voutPosition = t * ModelView;
    voutTexCoord = vec2(vinNormal.w, vinTangent.w);
    voutColor = vinColor;
    ShadowCoord(p * (Model * LightViewProjection));
}
