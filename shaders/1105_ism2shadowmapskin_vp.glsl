// Shadow receivers, skinned.
mat4 Skin()
{
    return JointMatrix[int(vinBlendIndices.x)] * vinBlendWeight.x
         + JointMatrix[int(vinBlendIndices.y)] * vinBlendWeight.y
         + JointMatrix[int(vinBlendIndices.z)] * vinBlendWeight.z
         + JointMatrix[int(vinBlendIndices.w)] * vinBlendWeight.w;
}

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
    mat4 skin = Skin();
    vec4 skinned = p * skin;
    gl_Position = vec4(skinned.xyz, 1.0) * ModelViewProjection;
    Frame(skin * ModelView);
    voutPosition = p * (skin * ModelView);
    voutTexCoord = vec2(vinNormal.w, vinTangent.w);
    voutColor = vinColor;
    ShadowCoord(p * ((skin * Model) * LightViewProjection));
}
